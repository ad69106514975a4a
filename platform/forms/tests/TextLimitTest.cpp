/*
 * Tests limitLength, which caps a QLineEdit at a number of characters counted by characterCount,
 * where a surrogate pair counts as one character. The cap holds for typing, pasting, setText and
 * text already in the box. lengthLimit reports the cap, and a limit of 0 lifts it and removes the
 * box's validator.
 */
#include "platform/forms/TextLimit.h"
#include "platform/forms/testing/Typing.h"

#include <QLineEdit>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kWide = u"\U00020BB7"_s;  // one character, two UTF-16 halves

TEST(TextLimit, CharactersAreCountedAsTheDatabaseCountsThem) {
    const struct {
        QString text;
        qsizetype count;
    } cases[] = {{QString(), 0}, {u"abc"_s, 3}, {u"名前"_s, 2}, {kWide.repeated(3), 3}, {u"a"_s + kWide + u"b"_s, 3},
                 {kWide.left(1), 1}};  // a lone half counts as one
    for (const auto& k : cases) EXPECT_EQ(forms::characterCount(k.text), k.count) << k.text.toStdString();
}

TEST(TextLimit, ABoxKeepsWhatFitsOfWhatIsTypedPastedOrSet) {
    const struct {
        const char* name;
        QString before;    // in the box, cursor at its end
        int cursor;        // where the input goes
        QString input;
        bool typed;        // one key at a time; else inserted at once, as a paste
        QString after;
    } cases[] = {
        {"typed past", {}, 0, QString(30, u'名'), true, QString(20, u'名')},
        {"pasted past", {}, 0, QString(30, u'名'), false, QString(20, u'名')},
        {"wide typed", {}, 0, kWide.repeated(25), true, kWide.repeated(20)},
        {"wide pasted never split", u"a"_s, 1, kWide.repeated(25), false, u"a"_s + kWide.repeated(19)},
        {"pasted in the middle keeps the end", QString(10, u'x') + QString(5, u'y'), 10, QString(10, u'名'),
         false, QString(10, u'x') + QString(5, u'名') + QString(5, u'y')},
        {"full box refuses a key", QString(20, u'x'), 20, u"z"_s, true, QString(20, u'x')},
    };
    // A fresh box per case, so no limit or text carries over.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        QLineEdit box;
        // With 20 characters allowed, pasting 25 wide characters after "a" keeps 19 of them, and
        // never a lone half. In the middle case, 15 characters leave room for 5 of the 10 pasted;
        // the first 5 go in and the trailing y's stay.
        forms::limitLength(&box, 20);
        EXPECT_EQ(forms::lengthLimit(&box), 20);
        box.setText(k.before);
        box.setCursorPosition(k.cursor);
        // Typing goes one key at a time, so the cut happens key by key rather than on the whole
        // input.
        if (k.typed)
            formstesting::typeText(&box, k.input);
        else
            box.insert(k.input);
        EXPECT_EQ(box.text(), k.after);
    }
}

TEST(TextLimit, ATextAlreadyThereOrSetLaterIsHeldTooAndZeroLiftsTheLimit) {
    // The text set before the limit is cut when the limit is applied: 30 characters become 20.
    QLineEdit box(QString(30, u'名'));
    forms::limitLength(&box, 20);
    EXPECT_EQ(box.text(), QString(20, u'名'));
    box.setText(kWide.repeated(25));
    EXPECT_EQ(box.text(), kWide.repeated(20));
    forms::limitLength(&box, 5);  // a new limit replaces the old
    // Five wide characters are ten UTF-16 units, but only five characters.
    EXPECT_EQ(box.text(), kWide.repeated(5));
    forms::limitLength(&box, 0);
    EXPECT_EQ(forms::lengthLimit(&box), 0);
    // Lifting the limit drops the validator, after which any length is accepted.
    EXPECT_EQ(box.validator(), nullptr);
    box.setText(QString(40, u'x'));
    EXPECT_EQ(box.text().size(), 40);
}

}  // namespace
