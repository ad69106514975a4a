/*
 * Checks that dates are written as zero-padded year/month/day with slashes, date-times add a
 * 24-hour time, and invalid values give an empty string. It also checks that parsing accepts only
 * that exact shape naming a real calendar date or time.
 */
#include "platform/text/DateText.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(DateText, WritesFixedForms) {
    EXPECT_EQ(text::dateText(QDate(2004, 9, 8)), u"2004/09/08"_s);
    EXPECT_EQ(text::dateTimeText(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))), u"2026/01/02 03:04:05"_s);
    // Year 99 is padded to four digits, so it comes out as 0099 and is not read as a two-digit
    // year.
    EXPECT_EQ(text::dateText(QDate(99, 12, 31)), u"0099/12/31"_s);
    EXPECT_EQ(text::dateText(QDate()), QString());
    EXPECT_EQ(text::dateTimeText(QDateTime()), QString());
}

TEST(DateText, ReadsOnlyExactRealDates) {
    EXPECT_EQ(text::parseDateText(u"2024/02/29"_s), QDate(2024, 2, 29));
    EXPECT_EQ(text::parseDateText(u"0001/01/01"_s), QDate(1, 1, 1));
    EXPECT_EQ(text::parseDateText(u"9999/12/31"_s), QDate(9999, 12, 31));
    // 2023 is not a leap year, so 02/29 fails while 2024/02/29 passes; April has 30 days, so 04/31
    // fails. One-digit fields, other separators, a leading space and year, month or day zero are
    // refused.
    const QString refused[] = {u"2023/02/29"_s, u"2000/1/01"_s,  u"2000-01-01"_s, u"2000/01/1"_s,
                               u"2000/13/01"_s, u" 2000/01/01"_s, u""_s,          u"20000101"_s,
                               u"0000/01/01"_s, u"2000/00/10"_s,  u"2000/01/00"_s, u"2001/04/31"_s};
    for (const QString& s : refused) EXPECT_FALSE(text::parseDateText(s).isValid()) << s.toStdString();
}

TEST(DateText, ReadsOnlyExactDateTimes) {
    EXPECT_EQ(text::parseDateTimeText(u"2026/12/14 23:59:59"_s),
              QDateTime(QDate(2026, 12, 14), QTime(23, 59, 59)));
    // Hour 24, a one-digit hour, a missing time and a T separator are each refused.
    const QString refused[] = {u"2026/12/14 24:00:00"_s, u"2026/12/14 9:00:00"_s, u"2026/12/14"_s,
                               u"2026/12/14T09:00:00"_s};
    for (const QString& s : refused) EXPECT_FALSE(text::parseDateTimeText(s).isValid()) << s.toStdString();
}

}  // namespace
