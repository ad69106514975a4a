/*
 * Drives the card window end to end on a temporary book. Each test points LUMARO_HOME at a
 * temporary directory and installs CardRule.ini there. It then builds a book with five fields and
 * stored slots and opens the window through Print::Show_lm_labelprint, with scripted handlers for
 * each modal window. Results are read back from a PDF the window's document is written to: page
 * texts, word boxes and page size. The tests cover page counts per layout, the card pitch, text
 * kept inside a private CUPS queue's printable area, refusal of broken kinds, the first-use set-up
 * and where Enter lands on opening.
 */
#include "addressbook/ProgramFiles.h"
#include "addressbook/testing/BookFixture.h"
#include "lm_labelprint/CardPrintForm.h"
#include "lm_labelprint/SetupForm.h"
#include "lm_labelprint/lm_labelprint.h"
#include "platform/db/Connection.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/testing/EnterProbe.h"
#include "platform/print/PdfOutput.h"
#include "platform/print/testing/PdfReadBack.h"
#include "platform/print/testing/PrivateCups.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A book of postal codes, two address lines and names, its printed fields already chosen: slot 0 the
// postal code, 1 and 2 the address, 10 and 11 the name, 12 "様".
class CardPrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before prepare, so the rules file lands in this test's own temporary home and starts
        // as the shipped file.
        qputenv("LUMARO_HOME", dir.filePath(u"home"_s).toLocal8Bit());
        programfiles::prepare();  // installs the shipped CardRule.ini
        book = testing_books::makeBook(dir, u"cards.lmdb"_s,
                                       {testing_books::textField(u"ZIP"_s, u"郵便番号"_s, 8),
                                        testing_books::textField(u"ADDR1"_s, u"住所1"_s, 60),
                                        testing_books::textField(u"ADDR2"_s, u"住所2"_s, 60),
                                        testing_books::textField(u"NAME1"_s, u"姓"_s, 20),
                                        testing_books::textField(u"NAME2"_s, u"名"_s, 20)});
        db::Connection c(book);
        const QStringList slots{u"郵便番号"_s, u"住所1"_s, u"住所2"_s, {}, {}, {}, {}, {}, {}, {}, u"姓"_s, u"名"_s, u"様"_s};
        // One row per slot 0 to 12; unchosen slots store Null, as the rows loadSlots creates
        // would.
        for (int s = 0; s < 13; ++s)
            c.execute(u"INSERT INTO LABELSETTING (SETID, FIELD_ID) VALUES (?, ?)"_s,
                      {QString::number(s), slots[s].isEmpty() ? QVariant() : QVariant(slots[s])});
    }
    // Unset so the home directory does not leak into later tests.
    void TearDown() override { qunsetenv("LUMARO_HOME"); }

    void addAddresses(int count) {
        db::Connection c(book);
        for (int no = 1; no <= count; ++no)
            c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, ZIP, ADDR1, ADDR2, NAME1, NAME2) VALUES (?, ?, ?, ?, ?, ?)"_s,
                      {no, u"1000%1"_s.arg(no, 3, 10, QChar(u'0')), u"東京都千代田区%1丁目"_s.arg(no), u"%1番地"_s.arg(no),
                       u"佐藤"_s, u"花子%1"_s.arg(no)});
    }

    // Opens the card window through the library and runs script in it.
    void inCardWindow(const std::function<void(CardPrintForm*)>& script) {
        // Registered before the call, because the modal window runs inside Show_lm_labelprint,
        // which returns only once the window has closed.
        dialogs.onModal([&](QDialog* d) {
            auto* w = qobject_cast<CardPrintForm*>(d);
            ASSERT_NE(w, nullptr);
            script(w);
        });
        Print().Show_lm_labelprint(book, QString());
    }

    QStringList pages(const CardPrintForm* w) {
        const QString pdf = dir.filePath(u"cards.pdf"_s);
        QString error;
        // Every call rewrites the same file, so word boxes or facts must be read before the next
        // call.
        EXPECT_TRUE(print::writePdf(w->document(), pdf, &error)) << error.toStdString();
        return print::testing::pdfPages(pdf);
    }
    // A card page carries nothing but the cards: no title, no page number.
    static void expectOnlyCards(const QString& page) {
        EXPECT_FALSE(page.contains(u"宛名印刷"_s)) << page.toStdString();
        EXPECT_FALSE(page.contains(u"ページ"_s)) << page.toStdString();
    }
    static void chooseKind(CardPrintForm* w, const QString& prefix) {
        // The first kind whose list text starts with prefix is chosen; no match is a test failure,
        // not an exception.
        for (int i = 0; i < w->kindCombo->count(); ++i)
            if (w->kindCombo->itemText(i).startsWith(prefix)) return w->kindCombo->setCurrentIndex(i);
        ADD_FAILURE() << "no kind " << prefix.toStdString();
    }

    QTemporaryDir dir;
    QString book;
    forms::ScriptedMessages messages;
    forms::ScriptedDialogs dialogs;
};

// Skips the test, naming what is missing, when the tools that read the PDF back are absent.
#define NEED_PDF_TOOLS()                                                                                     \
    if (const QString missing = print::testing::pdfToolsMissing(); !missing.isEmpty()) GTEST_SKIP() << missing.toStdString()

TEST_F(CardPrintTest, TheDefaultLayoutPutsFourteenCardsOnAPage) {
    NEED_PDF_TOOLS();
    // 14 fills exactly one page of the default 2 × 7 layout; 15 puts one card on a second page.
    for (const int count : {14, 15}) {
        SCOPED_TRACE(count);
        db::Connection(book).execute(u"DELETE FROM ADDRESS"_s);
        addAddresses(count);
        QStringList text;
        QHash<QString, QRectF> boxes;
        inCardWindow([&](CardPrintForm* w) {
            EXPECT_EQ(w->windowTitle(), u"宛名印刷"_s);
            // -1 means no kind is chosen, so the default layout applies.
            EXPECT_EQ(w->kindCombo->currentIndex(), -1);
            EXPECT_EQ(w->cardKind().cardsPerPage(), 14);
            text = pages(w);
            boxes = print::testing::pdfWordBoxes(dir.filePath(u"cards.pdf"_s));
        });
        ASSERT_EQ(text.size(), count == 14 ? 1 : 2);  // no empty page after the last card
        for (const QString& page : text) expectOnlyCards(page);
        EXPECT_TRUE(text[0].contains(QRegularExpression(u"〒100-0001"_s))) << text[0].toStdString();
        // The read-back text holds surname, given name and honorific as one word.
        EXPECT_TRUE(text[0].contains(u"佐藤花子14様"_s));
        if (count == 15) {
            // The fifteenth card starts page 2 where the first card stands on page 1.
            EXPECT_TRUE(text[1].contains(u"佐藤花子15様"_s));
            const QRectF first = boxes.value(u"佐藤花子1様"_s), fifteenth = boxes.value(u"佐藤花子15様"_s);
            ASSERT_TRUE(first.isValid() && fifteenth.isValid());
            EXPECT_NEAR(first.left(), fifteenth.left(), 0.5);
            EXPECT_NEAR(first.top(), fifteenth.top(), 0.5);
        }
    }
}

TEST_F(CardPrintTest, ThirtyPostcardsAndAThirtyLabelSheet) {
    NEED_PDF_TOOLS();
    addAddresses(30);
    QStringList postcards, labels;
    print::testing::PdfFacts postcard;
    QHash<QString, QRectF> boxes;
    inCardWindow([&](CardPrintForm* w) {
        chooseKind(w, u"官製はがき"_s);
        postcards = pages(w);
        postcard = print::testing::pdfFacts(dir.filePath(u"cards.pdf"_s));
        chooseKind(w, u"A4 ラベル 12面"_s);
        labels = pages(w);
        boxes = print::testing::pdfWordBoxes(dir.filePath(u"cards.pdf"_s));
    });
    // The sheet's pitch: 4898 twips across (244.9 pt), 2398 down (119.9 pt), from the same place in each card.
    const QRectF first = boxes.value(u"佐藤花子1様"_s), second = boxes.value(u"佐藤花子2様"_s),
                 third = boxes.value(u"佐藤花子3様"_s);
    ASSERT_TRUE(first.isValid() && second.isValid() && third.isValid());
    EXPECT_NEAR(second.left() - first.left(), 244.9, 0.5);
    EXPECT_NEAR(second.top(), first.top(), 0.5);
    EXPECT_NEAR(third.top() - first.top(), 119.9, 0.5);
    EXPECT_NEAR(third.left(), first.left(), 0.5);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u"/"_s).toStdString();
    // 100 × 148 mm: 283.5 × 419.5 pt (Qt writes the postcard page to the point).
    EXPECT_NEAR(postcard.points.width(), 284, 1);
    EXPECT_NEAR(postcard.points.height(), 420, 1);
    // One postcard per page, so 30 addresses give 30 pages.
    ASSERT_EQ(postcards.size(), 30);
    for (int no = 1; no <= 30; ++no) {
        const QString& page = postcards[no - 1];
        // The padded number rebuilds each card's code, "〒100-0001" up to "〒100-0030".
        EXPECT_TRUE(page.contains(u"〒100-0%1"_s.arg(no, 3, 10, QChar(u'0')))) << page.toStdString();
        EXPECT_TRUE(page.contains(u"東京都千代田区%1丁目%1番地"_s.arg(no))) << page.toStdString();
        EXPECT_TRUE(page.contains(u"佐藤花子%1様"_s.arg(no))) << page.toStdString();
    }
    ASSERT_EQ(labels.size(), 3);  // 12, 12 and 6
    for (int no = 1; no <= 30; ++no)
        EXPECT_TRUE(labels[(no - 1) / 12].contains(u"佐藤花子%1様"_s.arg(no))) << no;
    for (const QStringList* sheet : {&postcards, &labels})
        for (const QString& page : *sheet) expectOnlyCards(page);
}

// The 24-label sheet's outer columns reach the paper's edges. On a printer that cannot print the outer
// 18 pt (the Generic PDF driver's A4), their texts keep inside its printable area, every card in its place;
// the middle column and a sheet for no printer keep the cards' own 100 twips (5 pt).
TEST_F(CardPrintTest, LabelTextsKeepInsideThePrintableArea) {
    NEED_PDF_TOOLS();
    if (const QString missing = print::testing::PrivateCups::missingPart(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    addAddresses(24);
    const auto layOut = [&] {
        QHash<QString, QRectF> boxes;
        QStringList text;
        inCardWindow([&](CardPrintForm* w) {
            chooseKind(w, u"A4 ラベル 24面"_s);
            text = pages(w);
            boxes = print::testing::pdfWordBoxes(dir.filePath(u"cards.pdf"_s));
        });
        EXPECT_EQ(text.size(), 1);
        for (const QString& page : text) expectOnlyCards(page);
        return boxes;
    };
    // Laid out before the private CUPS server starts, so no printer's margins apply.
    const QHash<QString, QRectF> bare = layOut();  // no printer at all
    print::testing::PrivateCups cups;
    ASSERT_TRUE(cups.isRunning()) << cups.startError().toStdString();
    ASSERT_TRUE(cups.addQueue(u"Labels"_s)) << cups.lastOutput().toStdString();
    ASSERT_TRUE(cups.setServerDefault(u"Labels"_s)) << cups.lastOutput().toStdString();
    const QHash<QString, QRectF> printed = layOut();

    // 3968 twips gives a column 198.4 pt wide; 595.3 pt is the width of A4.
    const double cardWidth = 3968 / 20.0, pageWidth = 595.3, unprintable = 18;
    for (int no = 1; no <= 24; ++no) {
        SCOPED_TRACE(no);
        const QRectF b = bare.value(u"佐藤花子%1様"_s.arg(no)), p = printed.value(u"佐藤花子%1様"_s.arg(no));
        ASSERT_TRUE(b.isValid() && p.isValid());
        const int column = (no - 1) % 3;
        // Example: column 2 starts at 396.8 pt, and its text must end by min(396.8 + 198.4 - 5,
        // 595.3 - 18) = min(590.2, 577.3) = 577.3 pt.
        const double cardLeft = column * cardWidth;
        EXPECT_NEAR(b.left(), cardLeft + 5, 1);
        // For column 0 the left limit is max(5, 18) = 18, so its text moves right of where the
        // bare layout put it.
        EXPECT_GE(p.left(), std::max(cardLeft + 5, unprintable) - 0.5);
        EXPECT_LE(p.right(), std::min(cardLeft + cardWidth - 5, pageWidth - unprintable) + 0.5);
        if (column == 1) {
            EXPECT_NEAR(p.left(), b.left(), 0.5);  // away from the edges: as before
        }
        EXPECT_NEAR(p.top(), b.top(), 0.5);  // the rows stand inside the printable height anyway
        // The postal code is checked against the page's printable width only.
        const QRectF zip = printed.value(u"〒100-0%1"_s.arg(no, 3, 10, QChar(u'0')));
        ASSERT_TRUE(zip.isValid());
        EXPECT_GE(zip.left(), unprintable - 0.5);
        EXPECT_LE(zip.right(), pageWidth - unprintable + 0.5);
    }
}

TEST_F(CardPrintTest, AKindWithAWrongValueIsRefusedAndTheLayoutStays) {
    addAddresses(3);
    // Each broken kind differs from the usable default layout in one key only.
    const struct {
        const char* kind;
        const char* key;
        const char* value;
    } broken[] = {
        {"Broken columns", "Column", "0"},
        {"Broken width", "CardWidth", "0"},
        {"Broken margin", "MarginTop", "-100"},
        {"Broken rows", "Row", "9"},  // nine rows of 2000 run off A4
        {"Broken pitch", "AlternationHeigh", "2000"},
    };
    {
        QFile rules(programfiles::cardRulePath());
        // Appends to this test's own installed copy of the file.
        ASSERT_TRUE(rules.open(QIODevice::Append));
        const std::pair<const char*, const char*> usable[] = {
            {"CardHeigh", "2000"}, {"CardWidth", "4500"},  {"Column", "2"},           {"Row", "7"},
            {"Orientation", "0"},  {"Papersize", "9"},     {"MarginLeft", "1440"},    {"MarginTop", "1440"},
            {"AlternationHeigh", "0"}, {"AlternationWidth", "0"}};
        for (const auto& b : broken) {
            // CRLF breaks and ASCII names only, so the appended bytes read the same in Shift-JIS.
            QByteArray section = QByteArray("\r\n[") + b.kind + "]\r\n";
            for (const auto& [key, value] : usable)
                section += QByteArray(key) + '=' + (qstrcmp(key, b.key) == 0 ? b.value : value) + "\r\n";
            rules.write(section);
        }
    }
    for (const auto& b : broken) {
        SCOPED_TRACE(b.kind);
        // Cleared for each kind, so exactly one refusal message is expected per kind.
        messages.clear();
        int pagesBefore = -1, pagesAfter = -1;
        long long perPage = 0;
        int width = 0;
        inCardWindow([&](CardPrintForm* w) {
            pagesBefore = w->document().pageCount();
            chooseKind(w, QString::fromLatin1(b.kind));
            pagesAfter = w->document().pageCount();
            perPage = w->cardKind().cardsPerPage();
            width = w->cardKind().cardWidth;
        });
        // One message naming both kind and key; after it the document keeps its page count and the
        // default 14-per-page, 4500-wide layout.
        ASSERT_EQ(messages.texts().size(), 1);
        EXPECT_TRUE(messages.texts()[0].contains(QString::fromLatin1(b.kind)) &&
                    messages.texts()[0].contains(QString::fromLatin1(b.key)))
            << messages.texts()[0].toStdString();
        EXPECT_EQ(pagesAfter, pagesBefore);
        EXPECT_EQ(perPage, 14);
        EXPECT_EQ(width, 4500);
    }
}

TEST_F(CardPrintTest, AFirstUseAsksForTheFieldsBeforeTheCards) {
    // With no LABELSETTING rows the book counts as first use.
    db::Connection(book).execute(u"DELETE FROM LABELSETTING"_s);
    addAddresses(3);
    QString askedWhere;
    const QString where = u"WHERE ADDRESS_NO <= 2"_s;
    // Handlers are used in the order the windows open: the card window first, then the set-up it
    // opens while processing events.
    dialogs.onModal([&](QDialog* card) {
        ASSERT_NE(qobject_cast<CardPrintForm*>(card), nullptr);
        QCoreApplication::processEvents();  // the window is shown: the set-up comes first
        card->reject();
    });
    dialogs.onModal([&](QDialog* setup) {
        auto* form = qobject_cast<SetupForm*>(setup);
        ASSERT_NE(form, nullptr);
        // True because loadSlots found no stored rows.
        EXPECT_TRUE(form->IsOpen);
        askedWhere = form->basSQLWhere;
        // Cancelling saves nothing, but the thirteen rows loadSlots created remain with FIELD_ID
        // Null.
        form->cancelButton->click();
    });
    Print().Show_lm_labelprint(book, where);
    EXPECT_EQ(dialogs.modalsShown(), 2);
    EXPECT_EQ(askedWhere, where);

    // The slots are stored now: the cards come at once.
    int pagesShown = -1;
    dialogs.onModal([&](QDialog* card) {
        QCoreApplication::processEvents();
        pagesShown = qobject_cast<CardPrintForm*>(card)->document().pageCount();
    });
    // The rows exist now, so only the card window opens, bringing the count from 2 to 3.
    Print().Show_lm_labelprint(book, where);
    EXPECT_EQ(dialogs.modalsShown(), 3);
    EXPECT_EQ(pagesShown, 1);  // two cards with no field chosen (the set-up was cancelled): one page
}

// Enter where the focus lands on opening: the card window has no OK and presses nothing (印刷設定 is no
// default); the field set-up presses its OK.
TEST_F(CardPrintTest, EnterOnOpeningPressesNothingButTheSetUpsOk) {
    addAddresses(1);
    formstesting::EnterSeen card, setup;
    dialogs.onModal([&](QDialog* d) {
        card = formstesting::enterSeen(d);
        // Registered inside the card handler, so it is waiting when setupButton opens the set-up.
        dialogs.onModal([&](QDialog* s) {
            setup = formstesting::enterSeen(s);
            s->reject();
        });
        qobject_cast<CardPrintForm*>(d)->setupButton->click();
        d->reject();
    });
    Print().Show_lm_labelprint(book, QString());
    formstesting::expectEnter(card, {u"CardPrintForm"_s, {}, {}});
    formstesting::expectEnter(setup, {u"SetupForm"_s, u"okButton"_s, u"okButton"_s});
}

}  // namespace
