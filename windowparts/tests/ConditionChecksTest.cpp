/*
 * Checks that a condition's compare text in column 5 may have at most 100 characters, and that
 * other columns accept any length.
 */
#include "platform/forms/MessageBox.h"
#include "windowparts/ConditionChecks.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(ConditionChecks, TextCellRefusesOnlyLongCompareTexts) {
    // This counts as one character, so 100 of them (200 UTF-16 units) still pass: the limit is on
    // characters, not on QString::size().
    const QString surrogatePair = u"𠀋"_s;  // one character, two UTF-16 halves
    const struct {
        const char* name;
        int col;
        QString text;
        bool refused;
    } cases[] = {
        {"100 characters", 5, QString(100, u'字'), false},
        {"101 characters", 5, QString(101, u'字'), true},
        {"100 characters of two halves each", 5, surrogatePair.repeated(100), false},
        {"101 characters of two halves each", 5, surrogatePair.repeated(101), true},
        {"empty", 5, QString(), false},
        {"long text in the method column", 6, QString(101, u'字'), false},
        {"long text in a hidden column", 3, QString(300, u'x'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Captures the message boxes the check shows, with a fresh capture for each case.
        forms::ScriptedMessages messages;
        bool cancel = false;
        conditionchecks::check_text_cell(nullptr, 1, c.col, c.text, &cancel);
        EXPECT_EQ(cancel, c.refused);
        EXPECT_EQ(messages.texts(), c.refused ? QStringList{u"条件名が文字列長すぎます"_s} : QStringList{});
    }
}

}  // namespace
