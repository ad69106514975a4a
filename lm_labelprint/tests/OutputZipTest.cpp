#include "lm_labelprint/lm_labelprint.h"

#include "platform/print/PrintDocument.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(OutputZip, MarksAndHyphensThePostalCode) {
    const struct {
        QString src, shown;
    } cases[] = {
        {u"1234567"_s, u"〒123-4567"_s},    // seven digits: mark, hyphen after the third
        {u"123-4567"_s, u"〒123-4567"_s},   // a hyphen already: only the mark
        {u"〒1234567"_s, u"〒123-4567"_s},  // the mark already: hyphen after the mark and three digits
        {u"〒123-4567"_s, u"〒123-4567"_s},
        {u"123－4567"_s, u"〒123－4567"_s},  // a full-width hyphen counts as one
        {u"1234"_s, u"〒123-4"_s},
        {u"123"_s, u"〒123"_s},
        {u"1"_s, u"〒1"_s},
        {u"〒1234"_s, u"〒123-4"_s},
        {u"〒123"_s, u"〒123"_s},
        {u"〒"_s, u"〒"_s},
        {u""_s, u""_s},
        {u"１２３４５６７"_s, u"〒１２３-４５６７"_s},  // full-width digits are characters like any other
    };
    print::PrintDocument doc;
    const DrawCard card(doc);
    for (const auto& c : cases) EXPECT_EQ(card.OutputZip(c.src), c.shown) << c.src.toStdString();
}

}  // namespace
