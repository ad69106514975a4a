/*
 * setStringTable installs the id-to-text table that loadResString reads. A hit writes the text
 * into the output and returns true. A miss returns false and leaves the output as it was.
 */
#include "platform/forms/StringTable.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(StringTable, LoadsTextsById) {
    forms::setStringTable({{101, u"ファイル(&F)"_s}, {102, u""_s}});
    QString text = u"unchanged"_s;
    EXPECT_TRUE(forms::loadResString(101, &text));
    EXPECT_EQ(text, u"ファイル(&F)"_s);
    EXPECT_TRUE(forms::loadResString(102, &text));  // an empty text is still there
    EXPECT_EQ(text, QString());

    text = u"unchanged"_s;
    EXPECT_FALSE(forms::loadResString(103, &text));
    EXPECT_EQ(text, u"unchanged"_s);
}

TEST(StringTable, NewTableReplacesTheOld) {
    forms::setStringTable({{1, u"old"_s}});
    forms::setStringTable({{2, u"new"_s}});
    QString text;
    EXPECT_FALSE(forms::loadResString(1, &text));
    EXPECT_TRUE(forms::loadResString(2, &text));
    EXPECT_EQ(text, u"new"_s);
    // Emptying the table keeps these entries from reaching other tests in the same process.
    forms::setStringTable({});
}

}  // namespace
