/*
 * Tests for CardRules, which parses Shift-JIS INI text into named sections of card-layout keys and
 * turns a section into a CardKind through kind(). kind() either returns the layout or fills a
 * refusal that names the kind and the key at fault. The helpers parsed, section, kTenKeys and
 * tenKeysWith build INI text from a valid ten-key layout with chosen keys changed. The last tests
 * check the default layout and the CardRule.ini that programfiles::prepare installs, including
 * that every card of every shipped kind lies on its page.
 */
#include "lm_labelprint/CardRules.h"

#include "addressbook/ProgramFiles.h"
#include "platform/print/PageSetup.h"
#include "platform/text/Cp932.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using labelprint::CardKind;
using labelprint::CardRules;

namespace {

// The text is encoded to CP932 before parsing, so the parser gets the same bytes a file on disk
// would give it.
CardRules parsed(const QString& ini) { return CardRules::parse(text::toCp932(ini)); }

// The body is appended as it is, so it must end with its own line break or the next header would
// join its last line.
QString section(const QString& name, const QString& body) { return u"["_s + name + u"]\r\n"_s + body; }

// A layout that fits A4 portrait (11905 x 16837 twips). The right edge is 1440 + 4500 + 4500 =
// 10440 and the bottom is 1440 + 2000 × 6 + 2000 = 15440.
const QString kTenKeys = u"CardHeigh=2000\r\nCardWidth=4500\r\nColumn=2\r\nRow=7\r\nOrientation=0\r\n"
                         u"Papersize=9\r\nMarginLeft=1440\r\nMarginTop=1440\r\nAlternationHeigh=0\r\n"
                         u"AlternationWidth=0\r\n"_s;

// Section names, keys and values are trimmed and matched without regard to case, and one pair of
// matching quotes around a value is removed. A line starting with ';' is skipped, but text after
// ';' on a value line stays in the value. For a repeated section or key, the first one wins.
TEST(CardRules, ReadsShiftJisNamesAndValuesAsWindowsDoes) {
    const QString ini = u"; 宛名の種類\r\n"_s
                        u"\r\n"_s
                        u"[  はがき  ]\r\n"_s
                        u"  cardheigh =  8391  \r\n"_s
                        u"CARDWIDTH=\"5669\"\r\n"_s
                        u"Column='1'\r\n"_s
                        u"   ; Row=99\r\n"_s
                        u"Row=1\r\n"_s
                        u"Orientation=\"0\r\n"_s  // one quote alone stays
                        u"Papersize=43 ; 葉書\r\n"_s  // no comments after a value
                        u"\r\n"_s
                        u"[ラベル髙]\n"_s
                        u"Column=3\n"_s
                        u"column=4\n"_s
                        u"[はがき]\n"_s
                        u"Row=5\n"_s;
    const CardRules rules = parsed(ini);
    // Sections are listed in the order they first appear.
    EXPECT_EQ(rules.sections(), (QStringList{u"はがき"_s, u"ラベル髙"_s}));  // a repeated name listed once
    const struct {
        QString section, key, value;
    } cases[] = {
        {u"はがき"_s, u"CardHeigh"_s, u"8391"_s},
        {u"はがき"_s, u"CardWidth"_s, u"5669"_s},
        {u"はがき"_s, u"Column"_s, u"1"_s},
        {u"はがき"_s, u"Row"_s, u"1"_s},  // the commented line and the later section are not read
        {u"はがき"_s, u"Orientation"_s, u"\"0"_s},
        {u"はがき"_s, u"Papersize"_s, u"43 ; 葉書"_s},
        {u"はがき"_s, u"MarginLeft"_s, u""_s},
        {u"ラベル髙"_s, u"COLUMN"_s, u"3"_s},
        {u"ラベル髙"_s, u"Row"_s, u""_s},
        {u"ない"_s, u"Row"_s, u""_s},
    };
    // A missing key, or a missing section, reads as an empty string rather than failing.
    for (const auto& c : cases)
        EXPECT_EQ(rules.value(c.section, c.key), c.value) << c.section.toStdString() << " " << c.key.toStdString();
}

// Sixty sections of ten keys each, so the section list is long and the last kind lies far down the
// text.
TEST(CardRules, ListsEverySectionHoweverLongTheList) {
    QString ini;
    QStringList names;
    for (int i = 0; i < 60; ++i) {
        names << u"宛名ラベル 第%1種"_s.arg(i);
        ini += section(names.back(), kTenKeys);
    }
    // This guard keeps the test meaningful: the joined names must exceed 1000 bytes.
    ASSERT_GT(names.join(u'\0').toUtf8().size(), 1000);
    const CardRules rules = parsed(ini);
    EXPECT_EQ(rules.sections(), names);
    EXPECT_TRUE(rules.kind(names.back(), nullptr).has_value());
}

// The lookup uses a different case from the header and the signed values "-57" and "+28". A
// successful lookup gives all ten numbers and clears the refusal.
TEST(CardRules, AKindGivesItsTenNumbers) {
    const CardRules rules = parsed(section(u"A4 12面"_s,
                                           u"CardHeigh=2398\nCardWidth=4898\nColumn=2\nRow=6\nOrientation=1\n"
                                           u"Papersize=8\nMarginLeft=1054\nMarginTop=1219\nAlternationHeigh=-57\n"
                                           u"AlternationWidth=+28\n"_s));
    // The refusal is preset so the test can check that success empties it.
    QString refusal = u"old"_s;
    const std::optional<CardKind> k = rules.kind(u"a4 12面"_s, &refusal);
    ASSERT_TRUE(k.has_value()) << refusal.toStdString();
    EXPECT_TRUE(refusal.isEmpty());
    // The kind carries the name it was asked for, not the header's spelling.
    EXPECT_EQ(k->name, u"a4 12面"_s);
    EXPECT_EQ((std::array{k->cardHeigh, k->cardWidth, k->column, k->row, k->orientation, k->papersize,
                          k->marginLeft, k->marginTop, k->alternationHeigh, k->alternationWidth}),
              (std::array{2398, 4898, 2, 6, 1, 8, 1054, 1219, -57, 28}));
    // cardsPerPage is column × row, here 2 × 6 = 12.
    EXPECT_EQ(k->cardsPerPage(), 12);
}

// The ten keys of kTenKeys (two columns of seven 4500 x 2000 cards on A4 portrait at 1440) with some
// values changed; a key changed to a null text is left out.
QString tenKeysWith(const QList<std::pair<QString, QString>>& changes) {
    // A change replaces a line starting with "Key=", so a key that kTenKeys lacks is never added.
    // A null value drops the line, while an empty value still writes "Key=".
    QString body;
    for (const QString& line : kTenKeys.split(u"\r\n"_s, Qt::SkipEmptyParts)) {
        QString written = line;
        for (const auto& [key, value] : changes)
            if (line.startsWith(key + u'=')) written = value.isNull() ? QString() : key + u'=' + value;
        if (!written.isEmpty()) body += written + u"\r\n"_s;
    }
    return body;
}

TEST(CardRules, AKindThatCannotBeLaidOutIsRefusedNamingKindAndKey) {
    struct Case {
        QString key, value;  // a null value: the key is left out
        QString named;       // the key the refusal names, when not the one changed
    };
    QList<Case> cases;
    // Five bad values are tried for each key that CardRules::keys() lists.
    for (const QString& key : CardRules::keys()) {
        cases << Case{key, QString(), {}} << Case{key, u"abc"_s, {}} << Case{key, u""_s, {}}
              << Case{key, u"12.5"_s, {}} << Case{key, u"99999999999"_s, {}};
    }
    // A4 portrait is 11905 x 16837 twips.
    cases << Case{u"Column"_s, u"0"_s, {}} << Case{u"Row"_s, u"0"_s, {}} << Case{u"Row"_s, u"-2"_s, {}}
          << Case{u"Orientation"_s, u"2"_s, {}} << Case{u"Papersize"_s, u"99"_s, {}}
          << Case{u"CardHeigh"_s, u"0"_s, {}} << Case{u"CardHeigh"_s, u"-2000"_s, {}}
          << Case{u"CardHeigh"_s, u"17000"_s, {}} << Case{u"CardWidth"_s, u"0"_s, {}}
          << Case{u"CardWidth"_s, u"12000"_s, {}} << Case{u"CardWidth"_s, u"2147483647"_s, {}}
          << Case{u"MarginLeft"_s, u"-1"_s, {}} << Case{u"MarginTop"_s, u"-1440"_s, {}}
          << Case{u"AlternationWidth"_s, u"4500"_s, {}}   // every card of a row in one place
          << Case{u"AlternationWidth"_s, u"5000"_s, {}}   // the row running backwards
          << Case{u"AlternationHeigh"_s, u"-20000"_s, {}}  // a pitch beyond the paper
          << Case{u"AlternationWidth"_s, u"-2147483648"_s, {}}
          << Case{u"MarginLeft"_s, u"3000"_s, u"Column"_s}  // the second column over the right edge
          << Case{u"MarginTop"_s, u"3000"_s, u"Row"_s} << Case{u"Column"_s, u"3"_s, {}} << Case{u"Row"_s, u"8"_s, {}}
          << Case{u"MarginLeft"_s, u"20000"_s, {}} << Case{u"MarginTop"_s, u"17000"_s, {}}  // beyond the paper
          << Case{u"MarginLeft"_s, u"7500"_s, {}}  // not one card of 4500 twips left beside it
          << Case{u"AlternationHeigh"_s, u"-1000"_s, u"Row"_s}  // gaps push the last row off
          << Case{u"Orientation"_s, u"1"_s, u"Row"_s};          // seven rows do not fit landscape
    for (const Case& c : cases) {
        // Each case is its own file, with one change made to the valid baseline.
        const CardRules rules = parsed(section(u"長形3号"_s, tenKeysWith({{c.key, c.value}})));
        QString refusal;
        EXPECT_FALSE(rules.kind(u"長形3号"_s, &refusal).has_value()) << c.key.toStdString() << "=" << c.value.toStdString();
        EXPECT_TRUE(refusal.contains(u"「長形3号」"_s)) << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(c.named.isEmpty() ? c.key : c.named)) << refusal.toStdString();
        // A margin that is refused on its own, such as 7500 where 7500 + 4500 > 11905, must not be
        // blamed on Column or Row.
        if (c.named.isEmpty() && c.key.startsWith(u"Margin"_s)) {
            EXPECT_FALSE(refusal.contains(u"Column"_s) || refusal.contains(u"Row"_s)) << refusal.toStdString();
        }
    }
    QString refusal;
    EXPECT_FALSE(parsed(kTenKeys).kind(u"ない"_s, &refusal).has_value());  // keys before any section
    // The refusal for a missing section names the kind and the key CardHeigh.
    EXPECT_TRUE(refusal.contains(u"「ない」"_s) && refusal.contains(u"CardHeigh"_s)) << refusal.toStdString();
}

// Cards may overlap, stand apart or fill the paper to its edge.
TEST(CardRules, KindsAtTheEdgesOfTheirPaperAreTaken) {
    // Each case sits exactly at or inside the paper's edge, so the fit check accepts equality.
    // With MarginTop=2837 the bottom is 2837 + 12000 + 2000 = 16837, which is the A4 height.
    // Landscape with three columns gives 1440 + 9000 + 4500 = 14940 ≤ 16837.
    const struct {
        const char* what;
        QList<std::pair<QString, QString>> changes;
    } cases[] = {
        {"overlapping columns", {{u"AlternationWidth"_s, u"1000"_s}}},
        {"a gap between columns", {{u"AlternationWidth"_s, u"-200"_s}}},
        {"one card the paper's width at its edge", {{u"Column"_s, u"1"_s}, {u"MarginLeft"_s, u"0"_s}, {u"CardWidth"_s, u"11905"_s}}},
        {"seven rows to the bottom edge", {{u"MarginTop"_s, u"2837"_s}}},
        {"three columns landscape", {{u"Orientation"_s, u"1"_s}, {u"Column"_s, u"3"_s}, {u"Row"_s, u"4"_s}}},
    };
    for (const auto& c : cases) {
        QString refusal;
        EXPECT_TRUE(parsed(section(u"k"_s, tenKeysWith(c.changes))).kind(u"k"_s, &refusal).has_value())
            << c.what << ": " << refusal.toStdString();
    }
}

// A file that does not exist yields rules with no sections, not an error.
TEST(CardRules, AMissingFileHasNoKinds) {
    QTemporaryDir dir;
    EXPECT_TRUE(CardRules::read(dir.filePath(u"CardRule.ini"_s)).sections().isEmpty());
}

// The default has two columns of seven 4500 x 2000 cards with no overlap or gap.
TEST(CardRules, TheDefaultLayoutIsTwoColumnsOfSevenCards) {
    const CardKind k = labelprint::defaultCardKind();
    EXPECT_EQ(k.column, 2);
    EXPECT_EQ(k.cardsPerPage(), 14);
    EXPECT_EQ(k.cardWidth, 4500);
    EXPECT_EQ(k.cardHeigh, 2000);
    EXPECT_EQ(k.alternationWidth, 0);
    EXPECT_EQ(k.alternationHeigh, 0);
}

// The file the program installs: the kinds an office uses, each of whose cards lie on its paper.
TEST(CardRules, TheShippedFileHoldsPostcardEnvelopeAndLabelSheets) {
    QTemporaryDir home;
    // The install location comes from LUMARO_HOME. It is pointed at the temporary directory and
    // unset after prepare() so later tests do not see it.
    qputenv("LUMARO_HOME", home.filePath(u"lumaro"_s).toLocal8Bit());
    programfiles::prepare();
    qunsetenv("LUMARO_HOME");
    QFile f(home.filePath(u"lumaro/CardRule.ini"_s));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The whole file must decode as CP932.
    ASSERT_TRUE(text::decodeCp932(f.readAll()).has_value());  // Shift-JIS throughout

    const CardRules rules = CardRules::read(home.filePath(u"lumaro/CardRule.ini"_s));
    const QStringList expected{u"官製はがき"_s, u"長形3号封筒"_s, u"A4 ラベル 12面 (2×6)"_s, u"A4 ラベル 24面 (3×8)"_s};
    ASSERT_EQ(rules.sections(), expected);
    const struct {
        int paper, cards;
        double pageWidthMm, pageHeightMm;
    } sheets[] = {{43, 1, 100, 148}, {73, 1, 120, 235}, {9, 12, 210, 297}, {9, 24, 210, 297}};
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QString refusal;
        const std::optional<CardKind> k = rules.kind(expected[i], &refusal);
        ASSERT_TRUE(k.has_value()) << refusal.toStdString();
        EXPECT_EQ(k->papersize, sheets[i].paper) << expected[i].toStdString();
        EXPECT_EQ(k->cardsPerPage(), sheets[i].cards) << expected[i].toStdString();
        // The page size in twips must match the sheet's millimetres within one twip, for example
        // 210 mm × 1440 / 25.4 ≈ 11905.5.
        const QSizeF page = print::pageSizeTwips({k->papersize, print::Orientation(k->orientation)});
        EXPECT_NEAR(page.width(), sheets[i].pageWidthMm * 1440 / 25.4, 1) << expected[i].toStdString();
        EXPECT_NEAR(page.height(), sheets[i].pageHeightMm * 1440 / 25.4, 1) << expected[i].toStdString();
        // The first card starts at the margin, and each later column moves by cardWidth −
        // alternationWidth. For kTenKeys this is 1440 + 4500 + 4500 = 10440.
        const double right = k->marginLeft + (k->cardWidth - k->alternationWidth) * (k->column - 1) + k->cardWidth;
        const double bottom = k->marginTop + (k->cardHeigh - k->alternationHeigh) * (k->row - 1) + k->cardHeigh;
        EXPECT_LE(right, page.width()) << expected[i].toStdString();
        EXPECT_LE(bottom, page.height()) << expected[i].toStdString();
    }
}

}  // namespace
