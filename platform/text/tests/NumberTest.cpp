/*
 * Checks that parseNumber trims surrounding spaces and accepts signs, exponents and a bare leading
 * or trailing point. Grouping commas, full-width digits, nan, inf, overflow, hex and trailing text
 * give no value.
 */
#include "platform/text/Number.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(Number, StrictAndLocaleFree) {
    const struct {
        QString text;
        std::optional<double> value;
    } cases[] = {
        {u"12"_s, 12.0},   {u" -1.5e3 "_s, -1500.0}, {u".5"_s, 0.5},      {u"+7."_s, 7.0},
        {u"1,000"_s, {}},  {u"１２"_s, {}},           {u"nan"_s, {}},      {u"inf"_s, {}},
        {u"1e999"_s, {}},  {u""_s, {}},              {u"1.2.3"_s, {}},    {u"0x10"_s, {}},
        {u"3 4"_s, {}},    {u"1; DROP"_s, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(text::parseNumber(c.text), c.value) << c.text.toStdString();
}

}  // namespace
