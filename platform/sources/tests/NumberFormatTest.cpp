/*
 * Tests for the number-format helpers. dateKindOfCode sorts a format code into no date, date,
 * date-time or time. dateKindOfBuiltIn does the same for a built-in format index. dateValue turns
 * a cell's number into a QDate, QDateTime or QTime for that kind, counting days from the 1900 or
 * 1904 base chosen by its last argument. Each check compares whole QVariants, so the type must
 * match as well as the value.
 */
#include "platform/sources/NumberFormat.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

using namespace Qt::StringLiterals;
using sources::biff::DateKind;

namespace {

TEST(NumberFormat, KindOfACode) {
    // Each case pairs a code with its expected kind, so one loop checks them all.
    const struct {
        QString code;
        DateKind kind;
    } cases[] = {
        {u"General"_s, DateKind::None},
        {u"0.00"_s, DateKind::None},
        {u"#,##0;[Red]-#,##0"_s, DateKind::None},
        {u"0.00E+00"_s, DateKind::None},
        {u"@"_s, DateKind::None},
        {u"\"day\" 0"_s, DateKind::None},  // letters in quotes say nothing
        {u"0\\d"_s, DateKind::None},
        {u"YYYY/MM/DD"_s, DateKind::Date},
        {u"m/d/yy"_s, DateKind::Date},
        {u"mmm-yy"_s, DateKind::Date},
        {u"[$-411]ggge\"年\"m\"月\"d\"日\""_s, DateKind::Date},
        {u"[$-411]e.m.d"_s, DateKind::Date},
        {u"yyyy\"年\"m\"月\";@"_s, DateKind::Date},
        {u"YYYY/MM/DD HH:MM:SS"_s, DateKind::DateTime},
        {u"m/d/yy h:mm"_s, DateKind::DateTime},
        {u"h:mm"_s, DateKind::Time},
        {u"h:mm AM/PM"_s, DateKind::Time},
        {u"mm:ss"_s, DateKind::Time},  // minutes, not months, before seconds
        {u"[h]:mm:ss"_s, DateKind::Time},
        {u"[mm]:ss"_s, DateKind::Time},
        {u"h\"時\"mm\"分\""_s, DateKind::Time},
        {u"[Blue]0;[Red]h:mm"_s, DateKind::None},  // the first section decides
    };
    // The streamed code names the failing case in the test output.
    for (const auto& c : cases) EXPECT_EQ(sources::biff::dateKindOfCode(c.code), c.kind) << c.code.toStdString();
}

TEST(NumberFormat, BuiltInFormats) {
    EXPECT_EQ(sources::biff::dateKindOfBuiltIn(0), DateKind::None);
    EXPECT_EQ(sources::biff::dateKindOfBuiltIn(14), DateKind::Date);
    EXPECT_EQ(sources::biff::dateKindOfBuiltIn(22), DateKind::DateTime);
    EXPECT_EQ(sources::biff::dateKindOfBuiltIn(20), DateKind::Time);
    EXPECT_EQ(sources::biff::dateKindOfBuiltIn(31), DateKind::Date);  // yyyy"年"m"月"d"日"
    EXPECT_EQ(sources::biff::dateKindOfBuiltIn(32), DateKind::Time);  // h"時"mm"分"
    EXPECT_EQ(sources::biff::dateKindOfBuiltIn(49), DateKind::None);  // text
}

TEST(NumberFormat, DaysFrom1900And1904) {
    using sources::biff::dateValue;
    // With the 1900 base, serial 1 is 1900-01-01, 59 is Feb 28 and 61 is Mar 1, so one serial lies
    // between Feb 28 and Mar 1.
    EXPECT_EQ(dateValue(38383, DateKind::Date, false), QVariant(QDate(2005, 1, 31)));
    EXPECT_EQ(dateValue(1, DateKind::Date, false), QVariant(QDate(1900, 1, 1)));
    EXPECT_EQ(dateValue(59, DateKind::Date, false), QVariant(QDate(1900, 2, 28)));
    EXPECT_EQ(dateValue(61, DateKind::Date, false), QVariant(QDate(1900, 3, 1)));  // after the 29th that never was
    // With the 1904 base, day 0 is itself 1904-01-01.
    EXPECT_EQ(dateValue(0, DateKind::Date, true), QVariant(QDate(1904, 1, 1)));
    // The fraction is the time of day: 0.25 × 24 = 6 hours.
    EXPECT_EQ(dateValue(38383.25, DateKind::DateTime, false), QVariant(QDateTime(QDate(2005, 1, 31), QTime(6, 0))));
    // A time a hair short of midnight rounds to the next day, not to 24:00.
    EXPECT_EQ(dateValue(38383.9999999, DateKind::DateTime, false), QVariant(QDateTime(QDate(2005, 2, 1), QTime(0, 0))));
    // For Time only the fraction counts, so 1.75 gives 18:00 with the whole day dropped.
    EXPECT_EQ(dateValue(0.5, DateKind::Time, false), QVariant(QTime(12, 0)));
    EXPECT_EQ(dateValue(1.75, DateKind::Time, false), QVariant(QTime(18, 0)));
    // With None, or a number too large for a date, the QVariant holds the double unchanged.
    EXPECT_EQ(dateValue(12.5, DateKind::None, false), QVariant(12.5));
    EXPECT_EQ(dateValue(1e300, DateKind::Date, false), QVariant(1e300));  // no date: the number stays
}

}  // namespace
