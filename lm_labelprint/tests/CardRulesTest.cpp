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

CardRules parsed(const QString& ini) { return CardRules::parse(text::toCp932(ini)); }

QString section(const QString& name, const QString& body) { return u"["_s + name + u"]\r\n"_s + body; }

const QString kTenKeys = u"CardHeigh=2000\r\nCardWidth=4500\r\nColumn=2\r\nRow=7\r\nOrientation=0\r\n"
                         u"Papersize=9\r\nMarginLeft=1440\r\nMarginTop=1440\r\nAlternationHeigh=0\r\n"
                         u"AlternationWidth=0\r\n"_s;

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
    for (const auto& c : cases)
        EXPECT_EQ(rules.value(c.section, c.key), c.value) << c.section.toStdString() << " " << c.key.toStdString();
}

TEST(CardRules, ListsEverySectionHoweverLongTheList) {
    QString ini;
    QStringList names;
    for (int i = 0; i < 60; ++i) {
        names << u"宛名ラベル 第%1種"_s.arg(i);
        ini += section(names.back(), kTenKeys);
    }
    ASSERT_GT(names.join(u'\0').toUtf8().size(), 1000);
    const CardRules rules = parsed(ini);
    EXPECT_EQ(rules.sections(), names);
    EXPECT_TRUE(rules.kind(names.back(), nullptr).has_value());
}

TEST(CardRules, AKindGivesItsTenNumbers) {
    const CardRules rules = parsed(section(u"A4 12面"_s,
                                           u"CardHeigh=2398\nCardWidth=4898\nColumn=2\nRow=6\nOrientation=1\n"
                                           u"Papersize=13\nMarginLeft=1054\nMarginTop=1219\nAlternationHeigh=-57\n"
                                           u"AlternationWidth=+28\n"_s));
    QString refusal = u"old"_s;
    const std::optional<CardKind> k = rules.kind(u"a4 12面"_s, &refusal);
    ASSERT_TRUE(k.has_value()) << refusal.toStdString();
    EXPECT_TRUE(refusal.isEmpty());
    EXPECT_EQ(k->name, u"a4 12面"_s);
    EXPECT_EQ((std::array{k->cardHeigh, k->cardWidth, k->column, k->row, k->orientation, k->papersize,
                          k->marginLeft, k->marginTop, k->alternationHeigh, k->alternationWidth}),
              (std::array{2398, 4898, 2, 6, 1, 13, 1054, 1219, -57, 28}));
    EXPECT_EQ(k->cardsPerPage(), 12);
}

TEST(CardRules, AKindThatCannotBeLaidOutIsRefusedNamingKindAndKey) {
    struct Case {
        QString key, value;  // value "" with missing: the key is left out
        bool missing;
    };
    QList<Case> cases;
    for (const QString& key : CardRules::keys()) {
        cases << Case{key, {}, true} << Case{key, u"abc"_s, false} << Case{key, u""_s, false}
              << Case{key, u"12.5"_s, false} << Case{key, u"99999999999"_s, false};
    }
    cases << Case{u"Column"_s, u"0"_s, false} << Case{u"Row"_s, u"0"_s, false} << Case{u"Row"_s, u"-2"_s, false}
          << Case{u"Orientation"_s, u"2"_s, false} << Case{u"Papersize"_s, u"99"_s, false};
    for (const Case& c : cases) {
        QString body;
        for (const QString& line : kTenKeys.split(u"\r\n"_s, Qt::SkipEmptyParts)) {
            if (!line.startsWith(c.key + u'=')) body += line + u"\r\n"_s;
            else if (!c.missing) body += c.key + u'=' + c.value + u"\r\n"_s;
        }
        const CardRules rules = parsed(section(u"長形3号"_s, body));
        QString refusal;
        EXPECT_FALSE(rules.kind(u"長形3号"_s, &refusal).has_value()) << c.key.toStdString() << "=" << c.value.toStdString();
        EXPECT_TRUE(refusal.contains(u"「長形3号」"_s)) << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(c.key)) << refusal.toStdString();
    }
    QString refusal;
    EXPECT_FALSE(parsed(kTenKeys).kind(u"ない"_s, &refusal).has_value());  // keys before any section
    EXPECT_TRUE(refusal.contains(u"「ない」"_s) && refusal.contains(u"CardHeigh"_s)) << refusal.toStdString();
}

TEST(CardRules, AMissingFileHasNoKinds) {
    QTemporaryDir dir;
    EXPECT_TRUE(CardRules::read(dir.filePath(u"CardRule.ini"_s)).sections().isEmpty());
}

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
    qputenv("LUMARO_HOME", home.filePath(u"lumaro"_s).toLocal8Bit());
    programfiles::prepare();
    qunsetenv("LUMARO_HOME");
    QFile f(home.filePath(u"lumaro/CardRule.ini"_s));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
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
        const QSizeF page = print::pageSizeTwips({k->papersize, print::Orientation(k->orientation)});
        EXPECT_NEAR(page.width(), sheets[i].pageWidthMm * 1440 / 25.4, 1) << expected[i].toStdString();
        EXPECT_NEAR(page.height(), sheets[i].pageHeightMm * 1440 / 25.4, 1) << expected[i].toStdString();
        const double right = k->marginLeft + (k->cardWidth - k->alternationWidth) * (k->column - 1) + k->cardWidth;
        const double bottom = k->marginTop + (k->cardHeigh - k->alternationHeigh) * (k->row - 1) + k->cardHeigh;
        EXPECT_LE(right, page.width()) << expected[i].toStdString();
        EXPECT_LE(bottom, page.height()) << expected[i].toStdString();
    }
}

}  // namespace
