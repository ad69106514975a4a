#include <gtest/gtest.h>

#include <QStringList>

#include "substitution/KeywordScan.h"

using namespace Qt::StringLiterals;

namespace {

struct ScanCase {
    QString text;
    QStringList names;
};

class KeywordScanTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(KeywordScanTest, FindsTheNamesBetweenTheBraces) {
    QStringList names;
    for (const Keyword& k : scanKeywords(GetParam().text)) names << k.name;
    EXPECT_EQ(names, GetParam().names) << GetParam().text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Grammar, KeywordScanTest,
    ::testing::Values(ScanCase{u""_s, {}}, ScanCase{u"no keyword"_s, {}}, ScanCase{u"{{姓}}様"_s, {u"姓"_s}},
                      ScanCase{u"{{姓}}{{名}}"_s, {u"姓"_s, u"名"_s}},  // adjacent
                      ScanCase{u"{{}}"_s, {u""_s}},                     // empty name
                      ScanCase{u"{{ a b }}"_s, {u" a b "_s}},           // verbatim, no trimming
                      ScanCase{u"{{x {{姓}}"_s, {u"x {{姓"_s}},         // a stray opening swallows the next
                      ScanCase{u"{{姓}} {{unclosed"_s, {u"姓"_s}},      // unclosed ends the scan
                      ScanCase{u"{{a\r\nb}}"_s, {u"a\r\nb"_s}},         // line breaks inside
                      ScanCase{u"｛｛姓｝｝"_s, {u"姓"_s}},             // full-width braces
                      ScanCase{u"{｛姓}｝"_s, {u"姓"_s}},               // mixed widths
                      ScanCase{u"{{{姓}}}"_s, {u"{姓"_s}}, ScanCase{u"}}{{姓}}"_s, {u"姓"_s}},
                      ScanCase{u"{{姓}"_s, {}}));

// The word processor's collection: back to the last "{{" before the "}}", half-width braces only.
class WordKeywordTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(WordKeywordTest, CollectsKeysWithTheirBraces) {
    EXPECT_EQ(wordStoryKeywords(GetParam().text), GetParam().names) << GetParam().text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Collection, WordKeywordTest,
    ::testing::Values(ScanCase{u""_s, {}}, ScanCase{u"{{姓}}様 {{名}}{{姓}}"_s, {u"{{姓}}"_s, u"{{名}}"_s, u"{{姓}}"_s}},
                      ScanCase{u"{{x {{姓}}"_s, {u"{{姓}}"_s}},       // a stray opening does not hide the keyword
                      ScanCase{u"{{{姓}}}"_s, {u"{{姓}}"_s}},
                      ScanCase{u"{{姓}} {{unclosed"_s, {u"{{姓}}"_s}},
                      ScanCase{u"｛｛姓｝｝ {{名}}"_s, {u"{{名}}"_s}},  // full-width braces are text
                      ScanCase{u"{{a｝｝b}}"_s, {}},                   // the text pass would end it early
                      ScanCase{u"{{a\nb}} {{c}}"_s, {u"{{c}}"_s}},    // spans paragraphs
                      ScanCase{u"{{a?}}{{a`}}{{a.}}{{a,}}{{a\"}}{{a!}}{{a:}}{{ｱ｣ｺ}}{{ok}}"_s, {u"{{ok}}"_s}},
                      ScanCase{u"{{}}"_s, {u"{{}}"_s}}));

TEST(KeywordScan, PositionsAreIndexesOfTheBracesBeyondSixteenBits) {
    const QString text = QString(40000, u'x') + u"{{姓}}"_s;
    const QList<Keyword> k = scanKeywords(text);
    ASSERT_EQ(k.size(), 1);
    EXPECT_EQ(k[0].start, 40000);
    EXPECT_EQ(k[0].end, 40003);
}

}  // namespace
