/*
 * Checks conditionHolds one condition row at a time under both number rules. Each case gives a
 * row, a field value and the outcome expected when whole numbers are compared, as the send does,
 * and when decimals are, as the preview does. The cases cover text methods, numeric and date
 * ranges with inclusive and exclusive bounds, yes/no rows and null values. A separate test holds
 * the values that cannot be read; they throw ConditionError rather than giving false.
 */
#include <gtest/gtest.h>

#include "lm_merge/ConditionTest.h"
#include "substitution/ReplaceStore.h"
#include "substitution/testing/CondRowBuilders.h"

using namespace Qt::StringLiterals;

namespace {

using condrows::text;
using condrows::yesNo;
// A numeric range row: from and to each take a method and a bound. The cases show "1" as inclusive
// and "2" as exclusive, and an empty method with a null bound leaves that side open. A row with
// neither side set never holds.
ReplaceCond number(const QString& fromMethod, const QVariant& from, const QString& toMethod,
                   const QVariant& to) {
    return condrows::range(u"N"_s, fromMethod, from, toMethod, to);
}
// The same range shape for dates, with bounds written as text such as 2000/01/01.
ReplaceCond date(const QString& fromMethod, const QVariant& from, const QString& toMethod,
                 const QVariant& to) {
    return condrows::range(u"D"_s, fromMethod, from, toMethod, to);
}

struct CondCase {
    const char* what;
    ReplaceCond row;
    QString value;
    bool whole;    // as the send decides
    bool decimal;  // as the preview decides
};

class ConditionCases : public ::testing::TestWithParam<CondCase> {};

// Each row is judged under both rules, so every case states both outcomes even where they agree.
TEST_P(ConditionCases, HoldsAsTheRowSays) {
    const CondCase& c = GetParam();
    EXPECT_EQ(conditionHolds(c.row, c.value, NumberRule::WholeNumbers), c.whole) << c.what;
    EXPECT_EQ(conditionHolds(c.row, c.value, NumberRule::Decimals), c.decimal) << c.what;
}

// A null QVariant, standing for a missing text, bound or yes/no value rather than an empty string.
const QVariant none;

INSTANTIATE_TEST_SUITE_P(
    Rows, ConditionCases,
    ::testing::Values(
        CondCase{"contains", text(u"1"_s, u"田"_s), u"山田"_s, true, true},
        CondCase{"contains, empty text", text(u"1"_s, u""_s), u"山田"_s, true, true},
        CondCase{"contains is case-sensitive", text(u"1"_s, u"A"_s), u"abc"_s, false, false},
        CondCase{"contains is width-sensitive", text(u"1"_s, u"ａ"_s), u"abc"_s, false, false},
        CondCase{"starts with", text(u"2"_s, u"山"_s), u"山田"_s, true, true},
        CondCase{"starts with, not", text(u"2"_s, u"田"_s), u"山田"_s, false, false},
        CondCase{"equals", text(u"3"_s, u"山田"_s), u"山田"_s, true, true},
        CondCase{"equals, longer", text(u"3"_s, u"山"_s), u"山田"_s, false, false},
        CondCase{"unknown method", text(u"4"_s, u"山"_s), u"山田"_s, false, false},
        CondCase{"Null text", text(u"1"_s, none), u"山田"_s, false, false},
        CondCase{"number 11", number(u"1"_s, 1.0, u"1"_s, 3.0), u"3"_s, true, true},
        CondCase{"number 22 edge", number(u"2"_s, 1.0, u"2"_s, 3.0), u"3"_s, false, false},
        CondCase{"number 12", number(u"1"_s, 1.0, u"2"_s, 3.0), u"1"_s, true, true},
        CondCase{"2.4 rounds to the value 2", number(u"1"_s, 2.4, u""_s, none), u"2"_s, true, false},
        CondCase{"21 with 1.5..2.5, value 2", number(u"2"_s, 1.5, u"1"_s, 2.5), u"2"_s, false, true},
        CondCase{"21 with 1.5..2.5, value 2.5", number(u"2"_s, 1.5, u"1"_s, 2.5), u"2.5"_s, false, true},
        CondCase{"21 with 1.5..2.5, value 1.5", number(u"2"_s, 1.5, u"1"_s, 2.5), u"1.5"_s, false, false},
        CondCase{"lower 2 with 1.2, value 1.25", number(u"2"_s, 1.2, u""_s, none), u"1.25"_s, false, true},
        CondCase{"half to even: 2.5 is 2", number(u""_s, none, u"1"_s, 2.0), u"2.5"_s, true, false},
        CondCase{"half to even: 3.5 is 4", number(u"1"_s, 4.0, u""_s, none), u"3.5"_s, true, false},
        CondCase{"half to even: -2.5 is -2", number(u"1"_s, -2.0, u"1"_s, -2.0), u"-2.5"_s, true, false},
        CondCase{"upper only 2: 9.9 rounds to 10", number(u""_s, none, u"2"_s, 10.0), u"9.9"_s, false, true},
        CondCase{"no bound", number(u""_s, none, u""_s, none), u"1"_s, false, false},
        CondCase{"bounds 13", number(u"1"_s, 1.0, u"3"_s, 5.0), u"2"_s, false, false},
        CondCase{"date 11", date(u"1"_s, u"2000/01/01"_s, u"1"_s, u"2000/12/31"_s), u"2000/01/01"_s, true,
                 true},
        CondCase{"date lower 2 equal", date(u"2"_s, u"2000/01/01"_s, u""_s, none), u"2000/01/01"_s, false,
                 false},
        CondCase{"date with a time", date(u"2"_s, u"2000/01/02"_s, u""_s, none), u"2000/01/02 09:05:00"_s,
                 true, true},
        CondCase{"date upper 2", date(u""_s, none, u"2"_s, u"2000/01/02"_s), u"2000/1/1"_s, true, true},
        CondCase{"yes", yesNo(true), u"True"_s, true, true},
        CondCase{"yes against False", yesNo(true), u"False"_s, false, false},
        CondCase{"no", yesNo(false), u"False"_s, true, true},
        CondCase{"Null yes/no", yesNo(none), u"False"_s, false, false}));

// Input that cannot be read throws under either rule instead of counting as a miss.
TEST(ConditionTest, UnreadableValuesAreErrors) {
    EXPECT_THROW(conditionHolds(number(u"1"_s, 1.0, u""_s, none), u"abc"_s, NumberRule::WholeNumbers),
                 ConditionError);
    EXPECT_THROW(conditionHolds(number(u"1"_s, 1.0, u""_s, none), u"abc"_s, NumberRule::Decimals),
                 ConditionError);
    // 3000000000 cannot be read under the whole-number rule and throws there, yet as a decimal it
    // is simply above the bound 1.
    EXPECT_THROW(conditionHolds(number(u"1"_s, 1.0, u""_s, none), u"3000000000"_s, NumberRule::WholeNumbers),
                 ConditionError);
    EXPECT_TRUE(conditionHolds(number(u"1"_s, 1.0, u""_s, none), u"3000000000"_s, NumberRule::Decimals));
    // A method with a null bound is an error, not an open side.
    EXPECT_THROW(conditionHolds(number(u"1"_s, none, u""_s, none), u"1"_s, NumberRule::Decimals),
                 ConditionError);
    EXPECT_THROW(
        conditionHolds(date(u"1"_s, u"2000/01/01"_s, u""_s, none), u"someday"_s, NumberRule::Decimals),
        ConditionError);
    EXPECT_THROW(conditionHolds(yesNo(true), u"maybe"_s, NumberRule::Decimals), ConditionError);
}

}  // namespace
