/*
 * Checks the row checks for dates and numbers: a date cell is corrected or refused, and a lower
 * and upper bound must be readable and in order, with the row number in the message.
 */
#include "platform/forms/MessageBox.h"
#include "windowparts/RowChecks.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using rowchecks::Bound;

namespace {

TEST(RowChecks, DateCells) {
    // The expected text for a cell that is replaced by the current date, in the same yyyy/MM/dd
    // form.
    const QString today = QDate::currentDate().toString(u"yyyy/MM/dd"_s);
    const struct {
        QString typed;
        QString after;
        bool valid;
        QStringList messages;
    } cases[] = {
        {u"2002/12/13"_s, u"2002/12/13"_s, true, {}},
        {QString(), QString(), true, {}},
        {u"2002/1/5"_s, today, true, {u"日付無効.(フォーマット:)"_s + today}},
        {u"2002-12-13"_s, today, true, {u"日付無効.(フォーマット:)"_s + today}},
        {u"2002/13/01"_s, u"2002/13/01"_s, false, {u"日付無効.範囲エラー！"_s}},
        {u"2002/ab/01"_s, u"2002/ab/01"_s, false, {u"日付無効.範囲エラー！"_s}},
    };
    // A cell not in the yyyy/MM/dd shape, such as 2002/1/5 or 2002-12-13, becomes today and is
    // still valid. A cell in the shape that is no date, such as 2002/13/01 or 2002/ab/01, is
    // refused and left as typed.
    for (const auto& c : cases) {
        forms::ScriptedMessages messages;
        QString text = c.typed;
        EXPECT_EQ(rowchecks::check_date_cell(nullptr, &text), c.valid) << c.typed.toStdString();
        EXPECT_EQ(text, c.after) << c.typed.toStdString();
        EXPECT_EQ(messages.texts(), c.messages) << c.typed.toStdString();
    }
}

TEST(RowChecks, DateRanges) {
    const struct {
        Bound lower, upper;
        bool ok;
    } cases[] = {
        {{u"2002/12/01"_s, u"1"_s}, {u"2002/12/01"_s, u"1"_s}, true},
        {{u"2002/12/01"_s, u"2"_s}, {u"2002/12/02"_s, u"2"_s}, false},  // nothing lies between
        {{u"2002/12/01"_s, u"2"_s}, {u"2002/12/02"_s, u"1"_s}, true},
        {{u"2002/12/03"_s, u"1"_s}, {u"2002/12/02"_s, u"1"_s}, false},
        {{u"2002/12/03"_s, QString()}, {u"2002/12/02"_s, QString()}, false},  // methods play no part in filling
        {{u"2002/12/03"_s, u"1"_s}, {}, true},
        {{u"2002/13/03"_s, u"1"_s}, {}, false},  // no date
        {{}, {u"yesterday"_s, u"1"_s}, false},
    };
    // Bounds one day apart are refused when both methods are "2" and accepted when the upper one
    // is "1". With empty methods, a lower date after the upper one is still refused.
    for (const auto& c : cases) {
        forms::ScriptedMessages messages;
        EXPECT_EQ(rowchecks::check_date_rows(nullptr, 3, c.lower, c.upper), c.ok)
            << c.lower.value.toStdString() << " " << c.upper.value.toStdString();
        EXPECT_EQ(messages.texts(), c.ok ? QStringList() : QStringList{u"第3行目：日付の指定が正しくありません"_s});
    }
}

TEST(RowChecks, NumberRanges) {
    const struct {
        Bound lower, upper;
        bool ok;
    } cases[] = {
        {{u"10"_s, u"2"_s}, {u"10"_s, u"2"_s}, true},  // methods play no part
        {{u"10.5"_s, u"1"_s}, {u"2"_s, u"1"_s}, false},
        {{u"-3"_s, u"1"_s}, {u"1e2"_s, u"1"_s}, true},
        {{u"abc"_s, u"1"_s}, {}, false},
        {{}, {u"1 0"_s, u"1"_s}, false},
        {{}, {}, true},
    };
    // The numbers are read as doubles, so -3 and 1e2 pass while "abc" and "1 0" do not. Two empty
    // bounds pass.
    for (const auto& c : cases) {
        forms::ScriptedMessages messages;
        EXPECT_EQ(rowchecks::check_number_rows(nullptr, 2, c.lower, c.upper), c.ok)
            << c.lower.value.toStdString() << " " << c.upper.value.toStdString();
        EXPECT_EQ(messages.texts(), c.ok ? QStringList() : QStringList{u"第2行目：数字の指定が正しくありません"_s});
    }
}

}  // namespace
