/*
 * Tests the label print setup form against a fresh book made in a temporary folder. Each test
 * loads the form as a caller does, picks entries in its thirteen lists, and checks three things:
 * what the lists show, which column each slot maps to, and what the LABELSETTING table holds after
 * OK or Cancel. Slots 0 to 11 list the book's field names plus an empty entry, and slot 12 lists
 * honorifics. Message boxes and modal windows are scripted by fixture members, so nothing waits on
 * a user. The sample card's postal code format and printing on a book that cannot be opened are
 * checked too.
 */
#include "addressbook/testing/BookFixture.h"
#include "lm_labelprint/SampleCard.h"
#include "lm_labelprint/SetupForm.h"
#include "lm_labelprint/lm_labelprint.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "platform/print/PdfOutput.h"
#include "platform/print/PreviewWidget.h"
#include "platform/print/testing/PdfReadBack.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The sample book's field names in the order the lists show them; the tests add one empty entry
// after them for slots 0 to 11.
const QStringList kNames{u"姓"_s, u"名"_s, u"メール"_s, u"誕生日"_s, u"年齢"_s, u"DM"_s, u"備考"_s};

class SetupFormTest : public ::testing::Test {
protected:
    void SetUp() override { book = testing_books::makeBook(dir, u"cards.lmdb"_s); }
    // The book is set before Open, and ListView runs only once the table is open, since it fills
    // the lists from the book's fields.
    std::unique_ptr<SetupForm> load() {
        auto form = std::make_unique<SetupForm>();
        form->basTable.ConnectionString = book;
        form->basTable.Open();
        form->ListView();
        form->show();
        return form;
    }
    // An ASSERT inside a helper returns only from the helper, so a missing entry fails the test
    // while the caller goes on.
    static void choose(SetupForm& form, int slot, const QString& text) {
        const int index = form.ComboArray[slot]->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        form.ComboArray[slot]->setCurrentIndex(index);
    }
    // Opens a connection of its own for each call, so it sees only what the form has written; rows
    // hold the shown name, such as 姓, not the column id.
    QStringList stored() {
        db::Connection c(book);
        QStringList out;
        for (int s = 0; s < 13; ++s)
            out << c.scalar(u"SELECT FIELD_ID FROM LABELSETTING WHERE SETID = ?"_s, {QString::number(s)}).toString();
        return out;
    }
    // A failed write is only an expectation, so the pages are still read back and the test reports
    // both failures.
    QStringList pdfPages(const SetupForm& form) {
        const QString pdf = dir.filePath(u"sample.pdf"_s);
        QString error;
        EXPECT_TRUE(print::writePdf(form.vp(), pdf, &error)) << error.toStdString();
        return print::testing::pdfPages(pdf);
    }
    QTemporaryDir dir;
    QString book;
    forms::ScriptedMessages messages;
    forms::ScriptedDialogs dialogs;
};

QStringList items(const QComboBox* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->itemText(i);
    return out;
}

// A first use still writes thirteen rows, each with nothing chosen; the honorific list ends in a
// single space, not an empty entry.
TEST_F(SetupFormTest, FirstUseListsTheFieldsAndShowsNothingChosen) {
    auto form = load();
    EXPECT_EQ(form->windowTitle(), u"印刷項目設定"_s);
    EXPECT_TRUE(form->IsOpen);
    for (int s = 0; s < 12; ++s) {
        EXPECT_EQ(items(form->ComboArray[s]), kNames + QStringList{QString()}) << s;
        EXPECT_EQ(form->ComboArray[s]->currentText(), QString()) << s;
        EXPECT_EQ(form->FieldNameArray(s), QString()) << s;
    }
    EXPECT_EQ(items(form->ComboArray[12]), (QStringList{u"様"_s, u"殿"_s, u" "_s}));
    EXPECT_EQ(form->honorific(), QString());
    EXPECT_EQ(stored(), QStringList(13)) << "thirteen rows, nothing chosen";
    const QAction* printSample = form->preview->findChild<QAction*>(u"print"_s);
    ASSERT_NE(printSample, nullptr);
    EXPECT_FALSE(printSample->isVisible()) << "the sample is not printed";
}

// The shown name maps to its column id: メール gives MAIL1 and 姓 gives NAME1, while the empty entry
// and slot 12 give nothing.
TEST_F(SetupFormTest, FieldNameArrayGivesTheChosenColumn) {
    auto form = load();
    choose(*form, 0, u"メール"_s);
    choose(*form, 10, u"姓"_s);
    choose(*form, 11, QString());
    EXPECT_EQ(form->FieldNameArray(0), u"MAIL1"_s);
    EXPECT_EQ(form->FieldNameArray(10), u"NAME1"_s);
    EXPECT_EQ(form->FieldNameArray(11), QString()) << "the empty entry";
    EXPECT_EQ(form->FieldNameArray(12), QString()) << "the honorific is no column";
}

// The hook reads the table while the cards are laid out, which proves the rows are stored first;
// the second load then restores each list from them, so 名 in slot 11 gives NAME2.
TEST_F(SetupFormTest, OkStoresEverySlotAndLaysTheCardsOutAgain) {
    auto form = load();
    int laidOut = 0;
    form->createCard = [&] {
        ++laidOut;
        EXPECT_EQ(stored()[10], u"姓"_s) << "stored before the cards are laid out";
    };
    choose(*form, 0, u"メール"_s);
    choose(*form, 10, u"姓"_s);
    choose(*form, 11, u"名"_s);
    choose(*form, 12, u"様"_s);
    form->okButton->click();
    EXPECT_EQ(laidOut, 1);
    EXPECT_FALSE(form->IsOpen);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    QStringList expected(13);
    expected[0] = u"メール"_s;
    expected[10] = u"姓"_s;
    expected[11] = u"名"_s;
    expected[12] = u"様"_s;
    EXPECT_EQ(stored(), expected);

    auto again = load();
    EXPECT_FALSE(again->IsOpen);
    EXPECT_EQ(again->ComboArray[0]->currentText(), u"メール"_s);
    EXPECT_EQ(again->FieldNameArray(11), u"NAME2"_s);
    EXPECT_EQ(again->honorific(), u"様"_s);
}

// The first form stores 姓 in slot 10 and is destroyed at the end of its block; the second form's
// Cancel writes nothing and lays out nothing, yet FieldNameArray follows the list, so 備考 gives
// NOTE.
TEST_F(SetupFormTest, CancelStoresNothingButTheListsKeepTheChoice) {
    {
        auto form = load();
        choose(*form, 10, u"姓"_s);
        form->okButton->click();
    }
    auto form = load();
    int laidOut = 0;
    form->createCard = [&] { ++laidOut; };
    choose(*form, 10, u"備考"_s);
    form->cancelButton->click();
    EXPECT_EQ(laidOut, 0);
    EXPECT_FALSE(form->IsOpen);
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_EQ(stored()[10], u"姓"_s);
    EXPECT_EQ(form->FieldNameArray(10), u"NOTE"_s) << "later layouts use the choice shown";
}

// The NOTE field is renamed to forty characters, so choosing it gives a value the settings row
// fails to store; one message is expected, the window stays open and no row changes.
TEST_F(SetupFormTest, AChoiceThatCannotBeStoredIsReportedAndTheWindowStays) {
    {
        db::Connection c(book);
        c.execute(u"UPDATE FIELD SET FIELD_NAME = ? WHERE FIELD_ID = 'NOTE'"_s, {QString(40, u'長')});
    }
    auto form = load();
    bool laidOut = false;
    form->createCard = [&] { laidOut = true; };
    choose(*form, 10, QString(40, u'長'));
    form->okButton->click();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith(u"異常な状態が発生しました"_s));
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(laidOut);
    EXPECT_EQ(stored(), QStringList(13));
}

// With no FIELD rows the lists are empty and not one LABELSETTING row is written.
TEST_F(SetupFormTest, ABookWithoutFieldsGetsEmptyListsAndNoSlots) {
    {
        db::Connection c(book);
        c.execute(u"DELETE FROM FIELD"_s);
    }
    auto form = load();
    for (int s = 0; s < 12; ++s) EXPECT_EQ(form->ComboArray[s]->count(), 0) << s;
    EXPECT_FALSE(form->IsOpen);
    EXPECT_EQ(db::Connection(book).scalar(u"SELECT COUNT(*) FROM LABELSETTING"_s).toInt(), 0);
}

// simplified collapses the PDF's whitespace, so slots 1 and 2 read as one line and slots 10, 11
// and the honorific as another; the unchosen 誕生日 must not appear.
TEST_F(SetupFormTest, TheSampleCardShowsTheChosenNames) {
    if (const QString missing = print::testing::pdfToolsMissing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    auto form = load();
    choose(*form, 1, u"メール"_s);
    choose(*form, 2, u"備考"_s);
    choose(*form, 10, u"姓"_s);
    choose(*form, 11, u"名"_s);
    choose(*form, 12, u"殿"_s);
    EXPECT_EQ(form->vp().pageCount(), 1);
    const QStringList pages = pdfPages(*form);
    ASSERT_EQ(pages.size(), 1);
    const QString text = pages[0].simplified();
    EXPECT_TRUE(text.contains(u"メール 備考"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"姓 名 殿"_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"誕生日"_s));
}

// Seven digits get the mark and a dash, as 1234567 gives 〒123-4567. Fewer are padded with zeros,
// as 123 gives 000-0123. More keep the last four after the dash, as 123456789 gives 12345-6789.
// Text that is not digits, a dashed code and an empty string pass through unchanged.
TEST(SampleCardTest, PostalCodeFormat) {
    const struct {
        QString in, out;
    } cases[] = {{u"1234567"_s, u"〒123-4567"_s}, {u"123"_s, u"〒000-0123"_s}, {u"郵便番号"_s, u"郵便番号"_s},
                 {QString(), QString()}, {u"123456789"_s, u"〒12345-6789"_s}, {u"123-4567"_s, u"123-4567"_s}};
    for (const auto& c : cases) EXPECT_EQ(samplecard::zipFormat(c.in), c.out) << c.in.toStdString();
}

// The book file is removed first, so opening it throws db::Error before any modal window shows.
TEST_F(SetupFormTest, PrintOnABookThatCannotBeOpenedThrows) {
    const QString missing = book;
    QFile::remove(dir.filePath(u"cards.lmdb"_s));
    EXPECT_THROW(Print().Show_lm_labelprint(missing, QString()), db::Error);
    EXPECT_EQ(dialogs.modalsShown(), 0);
}

}  // namespace
