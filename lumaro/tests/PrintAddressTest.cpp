/*
 * Tests the address-book print window against a book of 250 addresses. Each test opens the window
 * through the main window's print menu item and drives its combos and buttons from a script run
 * while the window is modal. The result is read back as PDF text, one string per page, or as word
 * boxes. The fixture writes ADDRESS and ADDRESS_INFO rows in one transaction and hides the NOTE
 * field before the window opens the book, so the list starts with every row. Tests that read PDFs
 * skip when the PDF tools are missing, and the CUPS subclass starts a private print server with a
 * default queue before the book is opened.
 */
#include "addressbook/basCommon.h"
#include "lumaro/frmPrintAddress.h"
#include "lumaro/tests/MainWindowFixture.h"
#include "platform/grid/FlexGrid.h"
#include "platform/print/PdfOutput.h"
#include "platform/print/PreviewWidget.h"
#include "platform/print/Printers.h"
#include "platform/print/testing/PdfReadBack.h"
#include "platform/print/testing/PrivateCups.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>

#include <cmath>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A book of 250 addresses (姓 "姓n", 名 "名n"; address 7's name holds a "|"), listed in the main window.
class PrintAddressTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // makeBook gives back the new book's path, which stored connections and OpenDatabase both
        // reuse.
        path = makeBook(u"print.lmdb"_s);
        {
            // The block ends this connection and its transaction before OpenDatabase, so the
            // window opens a book that already holds the committed rows.
            db::Connection c(basCommon::MakeConnectString(path));
            db::Transaction t(c);
            for (int no = 1; no <= kAddresses; ++no) {
                // Address 7 gets a name with a "|" so the list layout can be checked to keep it
                // inside one cell; NOTE gets "隠す" text that must never reach the output.
                c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, NAME1, NAME2, MAIL1, NOTE) VALUES (?, ?, ?, ?, ?)"_s,
                          {no, no == 7 ? u"山田|商店"_s : u"姓%1"_s.arg(no), u"名%1"_s.arg(no),
                           u"a%1@example.jp"_s.arg(no), u"隠す%1"_s.arg(no)});
                // Each address needs its ADDRESS_INFO row as well as its ADDRESS row; a fixed
                // creation date keeps the rows identical apart from their numbers.
                c.execute(u"INSERT INTO ADDRESS_INFO (ADDRESS_NO, MARK, CREATE_DATE) VALUES (?, TRUE, '2026/12/14')"_s,
                          {no});
            }
            // Hiding NOTE is what makes the "隠す" checks meaningful: its values exist in every row
            // but must not be printed.
            c.execute(u"UPDATE FIELD SET HIDDEN = TRUE WHERE FIELD_ID = 'NOTE'"_s);
            t.commit();
        }
        window->OpenDatabase(path);
    }

    // Opens the print window and runs script in it; the window closes afterwards.
    void inPrintWindow(const std::function<void(frmPrintAddress*)>& script) {
        // The script is registered before the menu item fires, so it runs inside the modal print
        // window that the trigger opens.
        dialogs.onModal([&](QDialog* d) { script(static_cast<frmPrintAddress*>(d)); });
        window->menuItem(u"mnuFilePrintRecord"_s)->trigger();
    }

    // The window's document as PDF text, one entry per page.
    QStringList pages(const frmPrintAddress* w) {
        // Every call writes the same doc.pdf, so a later call overwrites the earlier one, and
        // pdfWordBoxes reads whatever pages() wrote last.
        const QString pdf = home.filePath(u"doc.pdf"_s);
        QString error;
        EXPECT_TRUE(print::writePdf(w->document(), pdf, &error)) << error.toStdString();
        return print::testing::pdfPages(pdf);
    }

    // Large enough that the list layout spills onto more than one page, which the list tests
    // assert.
    static constexpr int kAddresses = 250;
    QString path;
};

// Skips the test with the reason the tools report when they are absent; it is only needed where a
// test reads PDF output back.
#define NEED_PDF_TOOLS() \
    if (!print::testing::pdfToolsMissing().isEmpty()) GTEST_SKIP() << print::testing::pdfToolsMissing().toStdString()

TEST_F(PrintAddressTest, OneAddressToAPageWithItsShownFields) {
    NEED_PDF_TOOLS();
    QStringList text;
    int pageCount = 0;
    inPrintWindow([&](frmPrintAddress* w) {
        EXPECT_EQ(w->windowTitle(), u"アドレス帳印刷"_s);
        EXPECT_EQ(w->orientationCombo->currentText(), u"縦"_s);
        EXPECT_EQ(w->layoutCombo->currentText(), u"ページ"_s);
        EXPECT_EQ(w->fontSizeCombo->currentText(), u"9"_s);
        EXPECT_EQ(w->document().fontSize(), 9);
        pageCount = w->document().pageCount();
        text = pages(w);
    });
    // Page layout gives one page per address: 250 addresses, 250 pages.
    EXPECT_EQ(pageCount, kAddresses);  // and no empty page after the last
    ASSERT_EQ(text.size(), kAddresses);
    // The first page, the page whose name holds the "|", and the last page are checked.
    for (const int no : {1, 7, kAddresses}) {
        const QString& page = text[no - 1];
        EXPECT_TRUE(page.contains(QRegularExpression(u"項目名\\s+内容"_s))) << page.toStdString();
        // The \b keeps 名1 from also matching 名10 or 名100.
        EXPECT_TRUE(page.contains(QRegularExpression(u"名\\s+名%1\\b"_s.arg(no)))) << page.toStdString();
        EXPECT_TRUE(page.contains(QRegularExpression(u"メール\\s+a%1@example.jp"_s.arg(no)))) << page.toStdString();
        EXPECT_FALSE(page.contains(u"隠す"_s));  // a hidden field is never printed
        EXPECT_TRUE(page.contains(u"Lumaro Address Book"_s));
        // The footer's page number equals the address number because each address has a page of
        // its own.
        EXPECT_TRUE(page.contains(QRegularExpression(u"%1 ページ"_s.arg(no))));
    }
    // Index 6 is address 7, whose 姓 value keeps its "|".
    EXPECT_TRUE(text[6].contains(QRegularExpression(u"姓\\s+山田\\|商店"_s)));
}

// A yes/no field (a tick box in the list) prints as はい or いいえ, in both layouts.
TEST_F(PrintAddressTest, AYesNoFieldPrintsItsValue) {
    NEED_PDF_TOOLS();
    {
        db::Connection c(basCommon::MakeConnectString(path));
        // The comparison makes DM true only for address 1 and false for the others, so page 1
        // should read はい and page 2 いいえ.
        c.execute(u"UPDATE ADDRESS SET DM = (ADDRESS_NO = 1)"_s);
    }
    // The list is refreshed so it shows the new DM values before the print window is opened from
    // it.
    window->lvListView->refresh();
    QStringList perAddress, list;
    inPrintWindow([&](frmPrintAddress* w) {
        perAddress = pages(w);
        // A change of layout rebuilds the document, so the second pages() call reads the list
        // layout.
        w->layoutCombo->setCurrentIndex(w->layoutCombo->findText(u"一覧"_s));
        list = pages(w);
    });
    ASSERT_GE(perAddress.size(), 2);
    EXPECT_TRUE(perAddress[0].contains(QRegularExpression(u"DM\\s+はい"_s))) << perAddress[0].toStdString();
    EXPECT_TRUE(perAddress[1].contains(QRegularExpression(u"DM\\s+いいえ"_s))) << perAddress[1].toStdString();
    ASSERT_FALSE(list.isEmpty());
    EXPECT_TRUE(list[0].contains(QRegularExpression(u"名1\\b.*はい"_s))) << list[0].toStdString();
    EXPECT_TRUE(list[0].contains(QRegularExpression(u"名2\\b.*いいえ"_s))) << list[0].toStdString();
}

TEST_F(PrintAddressTest, TheListHoldsEveryAddressInOrderAcrossItsPages) {
    NEED_PDF_TOOLS();
    QStringList text;
    QHash<QString, QRectF> words;
    double usable = 0;
    inPrintWindow([&](frmPrintAddress* w) {
        w->layoutCombo->setCurrentText(u"一覧"_s);
        text = pages(w);
        words = print::testing::pdfWordBoxes(home.filePath(u"doc.pdf"_s));
        // The width left between the margins, in twips.
        usable = w->document().pageWidth() - w->document().marginLeft - w->document().marginRight;
    });
    // The usable width shared evenly: each centred title one column's width (twips / 20 = pt) from the next.
    int printed = 0;
    // The printed columns are those the list shows, without MARK.
    for (int c = 0; c < window->lvListView->cols(); ++c)
        if (!window->lvListView->colHidden(c) && window->lvListView->colKey(c) != u"MARK"_s) ++printed;
    ASSERT_GT(printed, 2);
    // For example, 10000 usable twips over 4 columns gives nearbyint(2500) / 20 = 125 pt between
    // neighbouring column centres.
    const double column = std::nearbyint(usable / printed) / 20;
    // Half a point of slack allows for the rounding of word positions in the PDF.
    EXPECT_NEAR(words[u"名"_s].center().x() - words[u"姓"_s].center().x(), column, 0.5);
    EXPECT_NEAR(words[u"メール"_s].center().x() - words[u"名"_s].center().x(), column, 0.5);
    ASSERT_GT(text.size(), 1);
    EXPECT_TRUE(text.front().contains(QRegularExpression(u"姓\\s+名\\s+メール"_s))) << text.front().toStdString();
    // Every address once, in list order; the "|" in address 7 stays inside its cell.
    int next = 1;
    for (const QString& page : text) {
        for (const QString& line : page.split(u'\n')) {
            // The alternation accepts address 7's name in place of 姓n; capture 3, the 名 number,
            // must run 1, 2, 3, … across all pages.
            const auto m = QRegularExpression(u"(姓(\\d+)|山田\\|商店)\\s+名(\\d+)\\s+a\\d+@example.jp"_s).match(line);
            if (!m.hasMatch()) continue;
            EXPECT_EQ(m.captured(3).toInt(), next) << line.toStdString();
            ++next;
        }
    }
    // next reaches 251 only when every address matched exactly once and in order.
    EXPECT_EQ(next, kAddresses + 1);
    EXPECT_TRUE(text.back().contains(u"名%1"_s.arg(kAddresses)));
    EXPECT_FALSE(text.join(u' ').contains(u"隠す"_s));
}

TEST_F(PrintAddressTest, ThePrintedFieldsAreChosenWithTheListsColumns) {
    NEED_PDF_TOOLS();
    QString caption;
    QStringList text;
    inPrintWindow([&](frmPrintAddress* w) {
        w->layoutCombo->setCurrentText(u"一覧"_s);
        // This second script is registered for the field-choice dialog that printedFieldsButton
        // opens from inside the print window.
        dialogs.onModal([&](QDialog* d) {
            caption = d->windowTitle();
            // Row 1 of the field grid is 名 (NAME2); unticking it and pressing OK drops that
            // column.
            d->findChild<grid::FlexGrid*>(u"fieldGrid"_s)->setChecked(1, 0, false);  // 名 (NAME2) off
            d->findChild<QPushButton*>(u"okButton"_s)->click();
        });
        w->printedFieldsButton->click();
        text = pages(w);
    });
    EXPECT_EQ(caption, u"印刷項目の設定"_s);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_TRUE(text.front().contains(QRegularExpression(u"姓\\s+メール"_s))) << text.front().toStdString();
    EXPECT_FALSE(text.join(u' ').contains(u"名1"_s));
    // The choice also hides the column in the main window's list.
    EXPECT_TRUE(window->lvListView->colHidden(window->lvListView->colIndex(u"NAME2"_s)));  // the list's too
}

// No PDF is read here, so the PDF tools are not required.
TEST_F(PrintAddressTest, WithoutAPrintedFieldItSaysSo) {
    {
        db::Connection c(basCommon::MakeConnectString(path));
        c.execute(u"UPDATE FIELD SET HIDDEN = TRUE"_s);
    }
    // SetList rebuilds the list's columns from the now fully hidden fields.
    window->SetList();
    int pageCount = -1;
    inPrintWindow([&](frmPrintAddress* w) { pageCount = w->document().pageCount(); });
    EXPECT_TRUE(messages.texts().contains(u"印刷項目を１つ以上選択してください"_s)) << messages.texts().join(u'/').toStdString();
    // With no field to print, the document has no pages.
    EXPECT_EQ(pageCount, 0);
}

TEST_F(PrintAddressTest, ABookWithoutAddressesGivesTheTitlesOrNothing) {
    NEED_PDF_TOOLS();
    {
        db::Connection c(basCommon::MakeConnectString(path));
        // Both tables are emptied, so no address is left to list.
        c.execute(u"DELETE FROM ADDRESS_INFO"_s);
        c.execute(u"DELETE FROM ADDRESS"_s);
    }
    window->lvListView->refresh();
    ASSERT_EQ(window->lvListView->rows(), 0);
    int pagesOfPageLayout = -1;
    QStringList list;
    inPrintWindow([&](frmPrintAddress* w) {
        pagesOfPageLayout = w->document().pageCount();
        w->layoutCombo->setCurrentText(u"一覧"_s);
        list = pages(w);
    });
    // Page layout has nothing to print, while list layout still prints one page holding the column
    // titles.
    EXPECT_EQ(pagesOfPageLayout, 0);
    ASSERT_EQ(list.size(), 1);
    EXPECT_TRUE(list[0].contains(QRegularExpression(u"姓\\s+名\\s+メール"_s)));
}

TEST_F(PrintAddressTest, ChangesRebuildTheDocument) {
    inPrintWindow([&](frmPrintAddress* w) {
        w->orientationCombo->setCurrentText(u"横"_s);
        EXPECT_EQ(w->document().pageSetup().orientation, print::Orientation::Landscape);
        EXPECT_GT(w->document().pageWidth(), w->document().pageHeight());
        w->fontSizeCombo->setCurrentText(u"16"_s);
        EXPECT_EQ(w->document().fontSize(), 16);
        w->layoutCombo->setCurrentText(u"一覧"_s);
        // Counted in list layout, on a landscape page, at size 16.
        const int landscapePages = w->document().pageCount();
        w->orientationCombo->setCurrentText(u"縦"_s);
        // Turning the page back to portrait must lay the list out again, which changes the page
        // count.
        EXPECT_NE(landscapePages, w->document().pageCount());  // laid out again on the turned page
        // The preview is rebuilt together with the document.
        EXPECT_EQ(w->preview->pageCount(), w->document().pageCount());
    });
}

class PrintAddressCupsTest : public PrintAddressTest {
protected:
    // A skip here returns before PrintAddressTest::SetUp, so no book is made when CUPS parts are
    // missing.
    void SetUp() override {
        const QString missing = print::testing::PrivateCups::missingPart();
        if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString();
        cups = std::make_unique<print::testing::PrivateCups>();
        ASSERT_TRUE(cups->isRunning()) << cups->startError().toStdString();
        // Office is made the server's default queue, so the print window finds it without a
        // choice.
        ASSERT_TRUE(cups->addQueue(u"Office"_s)) << cups->lastOutput().toStdString();
        ASSERT_TRUE(cups->setServerDefault(u"Office"_s));
        PrintAddressTest::SetUp();
    }
    std::unique_ptr<print::testing::PrivateCups> cups;
};

TEST_F(PrintAddressCupsTest, PrintsOnTheProgramsPrinterFromThePreview) {
    NEED_PDF_TOOLS();
    QString firstPaper;
    inPrintWindow([&](frmPrintAddress* w) {
        ASSERT_GT(w->paperCombo->count(), 0);
        firstPaper = w->paperCombo->itemText(0);
        // The first paper in the list is selected when the window opens.
        EXPECT_EQ(w->paperCombo->currentIndex(), 0);
        w->layoutCombo->setCurrentText(u"一覧"_s);
        // Printing from the preview's print action sends the list layout to Office.
        w->findChild<QAction*>(u"print"_s)->trigger();
    });
    EXPECT_EQ(firstPaper, u"A4"_s);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'/').toStdString();
    // The file the queue wrote for the job, or an empty string when nothing arrived.
    const QString out = cups->waitForOutput(u"Office"_s);
    ASSERT_FALSE(out.isEmpty());
    const QStringList printed = print::testing::pdfPages(out);
    ASSERT_GT(printed.size(), 1);
    EXPECT_TRUE(printed.front().contains(u"名1"_s));
    EXPECT_TRUE(printed.back().contains(u"名%1"_s.arg(kAddresses)));
}

TEST_F(PrintAddressCupsTest, APrinterThatRefusesOrIsGoneSaysSoAndPrintsNothing) {
    inPrintWindow([&](frmPrintAddress* w) {
        // cupsreject makes the queue refuse new jobs, so the first print fails with a message.
        ASSERT_TRUE(cups->run(u"/usr/sbin/cupsreject"_s, {u"Office"_s})) << cups->lastOutput().toStdString();
        w->findChild<QAction*>(u"print"_s)->trigger();
        // With the queue removed, the second print finds no printer at all.
        ASSERT_TRUE(cups->removeQueue(u"Office"_s));
        w->findChild<QAction*>(u"print"_s)->trigger();
    });
    ASSERT_EQ(messages.texts().size(), 2) << messages.texts().join(u"/"_s).toStdString();
    EXPECT_TRUE(messages.texts()[0].startsWith(u"印刷できませんでした\n"_s)) << messages.texts()[0].toStdString();
    EXPECT_EQ(messages.texts()[1], u"使用可能なプリンターがありません"_s);
    // Neither attempt left an output file in the queue.
    EXPECT_FALSE(QFile::exists(cups->outputPath(u"Office"_s)));
}

}  // namespace
