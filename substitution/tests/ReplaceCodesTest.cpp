/*
 * Tests of the pure mappings in replacecodes: which image a definition gets from its result types,
 * which condition kind a field attribute gives, which column holds each result type, and the
 * method label lists. Each test walks a table of inputs and streams the failing input into the
 * message.
 */
#include "substitution/ReplaceCodes.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Expected images: no types or only "I" give cond2, only "M" gives cond3, only S, T and F give
// cond1, and any mix or unknown type gives cond. For example {"I", "S"} mixes two images, so it
// gives "cond".
TEST(ReplaceCodes, TheDefinitionImageFollowsItsResultTypes) {
    const struct {
        QStringList types;
        const char16_t* image;
    } cases[] = {
        {{}, u"cond2"},  // no result value counts as all images
        {{u"I"_s}, u"cond2"},
        {{u"I"_s, u"I"_s}, u"cond2"},
        {{u"M"_s}, u"cond3"},
        {{u"S"_s, u"T"_s, u"F"_s}, u"cond1"},
        {{u"I"_s, u"S"_s}, u"cond"},
        {{u"M"_s, u"I"_s}, u"cond"},
        {{u"X"_s}, u"cond"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(replacecodes::definitionImage(c.types), QString::fromUtf16(c.image))
            << c.types.join(u',').toStdString();
}

// "T" and "M" both give the text kind "S"; an empty or unknown attribute gives an empty kind.
TEST(ReplaceCodes, FieldAttributesGiveTheirConditionKind) {
    const struct {
        const char16_t* attr;
        const char16_t* kind;
    } cases[] = {{u"T", u"S"}, {u"M", u"S"}, {u"D", u"D"}, {u"N", u"N"},
                 {u"B", u"B"}, {u"", u""},   {u"X", u""}};
    for (const auto& c : cases)
        EXPECT_EQ(replacecodes::condTypeOf(QString::fromUtf16(c.attr)), QString::fromUtf16(c.kind));
}

TEST(ReplaceCodes, ResultTypesNameTheirColumn) {
    EXPECT_EQ(replacecodes::resultColumn(u"S"_s), u"R_TEXT"_s);
    EXPECT_EQ(replacecodes::resultColumn(u"T"_s), u"R_TEXT_FILENAME"_s);
    EXPECT_EQ(replacecodes::resultColumn(u"I"_s), u"R_IMAGE_FILENAME"_s);
    EXPECT_EQ(replacecodes::resultColumn(u"M"_s), u"R_MMEDIA_FILENAME"_s);
    EXPECT_EQ(replacecodes::resultColumn(u"F"_s), u"R_FIELD_ID"_s);
    // A branch node ("R" here) has no result column, so a null QString comes back.
    EXPECT_EQ(replacecodes::resultColumn(u"R"_s), QString());
}

TEST(ReplaceCodes, MethodLabels) {
    // The size is asserted first so the indexed reads below stay in range.
    ASSERT_EQ(replacecodes::textMethods().size(), 3);
    EXPECT_EQ(replacecodes::textMethods()[1].code, u"2"_s);
    EXPECT_EQ(replacecodes::textMethods()[1].label, u"先頭一致"_s);
    EXPECT_EQ(replacecodes::lowerMethods()[1].label, u"から（含まない）"_s);
    EXPECT_EQ(replacecodes::upperMethods()[0].label, u"まで"_s);
}

}  // namespace
