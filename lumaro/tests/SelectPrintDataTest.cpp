/*
 * Tests the dialog that picks which addresses the card printing covers, on a book with a folder
 * tied to a condition set and a plain folder. Each case clicks a tree node, opens the dialog from
 * the menu, and checks its defaults and the WHERE text each radio choice gives. Other tests follow
 * OK into the card window and setup dialog, and a printing failure caused by a dropped table. The
 * queued modal scripts must be registered before the menu trigger, in the order the dialogs
 * appear.
 */
#include "addressbook/basCommon.h"
#include "lm_labelprint/CardPrintForm.h"
#include "lm_labelprint/SetupForm.h"
#include "lumaro/frmSelectPrintData.h"
#include "lumaro/tests/MainWindowFixture.h"

#include <QAction>
#include <QCoreApplication>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;

namespace {

// Mark filters begin with " and" here because they are appended to a condition clause. Without a
// condition, the cases below expect them to begin with " WHERE".
const QString kMarked = u" and ADDRESS_NO IN ( SELECT ADDRESS_NO FROM ADDRESS_INFO WHERE MARK = TRUE )"_s;
const QString kUnmarked = u" and ADDRESS_NO IN ( SELECT ADDRESS_NO FROM ADDRESS_INFO WHERE MARK = FALSE )"_s;
// The exact clause expected from the single condition row that SetUp writes for set 7.
const QString kCondition = u"WHERE  ( NAME1 LIKE '%山%' ) "_s;

// The card-print range on a book with a condition set (folder 1, set 7) and a plain folder (folder 2).
class SelectPrintDataTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        path = makeBook(u"cards.lmdb"_s);
        {
            db::Connection c(basCommon::MakeConnectString(path));
            // Folder 1 points at condition set 7 and folder 2 has SELECT_NO 0, so only folder 1
            // brings a condition into the range.
            c.execute(u"INSERT INTO FOLDER (FOLDER_NO, P_FOLDER_NO, FOLDER_NAME, SELECT_NO) VALUES (1, 0, '山', 7)"_s);
            c.execute(u"INSERT INTO FOLDER (FOLDER_NO, P_FOLDER_NO, FOLDER_NAME, SELECT_NO) VALUES (2, 0, '箱', 0)"_s);
            c.execute(u"INSERT INTO SELECT_COND (SELECT_NO, SNO, FIELD_ID, USE_TYPE, S_METHOD, S_VAL) "
                      u"VALUES (7, 1, 'NAME1', 'S', '1', '山')"_s);
        }
        window->OpenDatabase(path);
    }
    // Opens the dialog from the menu with node selected in the tree and runs script in it.
    void inDialog(const QString& node, const std::function<void(frmSelectPrintData*)>& script) {
        // The clicked node decides which options the dialog enables and what SQLWhere builds.
        window->NodeClick(window->tvTreeView->node(node));
        dialogs.onModal([&](QDialog* d) {
            auto* dialog = qobject_cast<frmSelectPrintData*>(d);
            ASSERT_NE(dialog, nullptr);
            script(dialog);
        });
        window->menuItem(u"mnuFilePrintAddress"_s)->trigger();
    }
    // Counts rows in LABELSETTING, which stays 0 while every dialog is cancelled and is expected
    // to be 13 once the card printing has run.
    int storedSlots() {
        return db::Connection(window->db.ConnectionString).scalar(u"SELECT COUNT(*) FROM LABELSETTING"_s).toInt();
    }
    QString path;
};

TEST_F(SelectPrintDataTest, EachChoiceGivesItsRange) {
    // allRecords gives an empty string in every folder, even in folder 1 where the condition would
    // otherwise apply.
    const struct {
        QString node;  // "0" root, "1" condition set 7, "2" plain folder
        QString option;
        QString where;
    } cases[] = {
        {u"0"_s, u"allRecords"_s, QString()},
        {u"0"_s, u"markedOnly"_s, u" WHERE ADDRESS_NO IN ( SELECT ADDRESS_NO FROM ADDRESS_INFO WHERE MARK = TRUE )"_s},
        {u"0"_s, u"unmarkedOnly"_s, u" WHERE ADDRESS_NO IN ( SELECT ADDRESS_NO FROM ADDRESS_INFO WHERE MARK = FALSE )"_s},
        {u"2"_s, u"allRecords"_s, QString()},
        {u"2"_s, u"markedOnly"_s, u" WHERE ADDRESS_NO IN ( SELECT ADDRESS_NO FROM ADDRESS_INFO WHERE MARK = TRUE )"_s},
        {u"1"_s, u"selectedRecords"_s, kCondition},
        {u"1"_s, u"markedOnly"_s, kCondition + kMarked},
        {u"1"_s, u"unmarkedOnly"_s, kCondition + kUnmarked},
        {u"1"_s, u"allRecords"_s, QString()},
    };
    for (const auto& c : cases) {
        // Labels each failure with its node and option, for example "1 markedOnly".
        SCOPED_TRACE(QString(c.node + u' ' + c.option).toStdString());
        inDialog(c.node, [&](frmSelectPrintData* d) {
            EXPECT_EQ(d->windowTitle(), u"印刷対象データ選択"_s);
            const bool condition = c.node == u"1"_s;
            // selectedRecords is enabled and preselected only in the condition folder. Elsewhere
            // allRecords is the default.
            EXPECT_EQ(d->selectedRecords->isEnabled(), condition);
            EXPECT_EQ(d->selectedRecords->isChecked(), condition);
            EXPECT_EQ(d->allRecords->isChecked(), !condition);
            EXPECT_TRUE(d->okButton->isDefault());
            d->findChild<QRadioButton*>(c.option)->setChecked(true);
            EXPECT_EQ(d->SQLWhere(), c.where);
            // Cancel closes the dialog so that the next iteration can open it again.
            d->cancelButton->click();
        });
    }
    EXPECT_EQ(storedSlots(), 0) << "cancel prints nothing";
}

TEST_F(SelectPrintDataTest, OkHandsTheBookAndTheRangeToTheCardPrinting) {
    window->NodeClick(window->tvTreeView->node(u"1"_s));
    frmSelectPrintData* range = nullptr;
    QString book, where;
    bool rangeShown = false;
    // Three scripts are queued in order: the range dialog, the card window, then the SetupForm.
    dialogs.onModal([&](QDialog* d) {
        range = qobject_cast<frmSelectPrintData*>(d);
        range->markedOnly->setChecked(true);
        range->okButton->click();
    });
    dialogs.onModal([&](QDialog* d) {  // the card window, which asks first for the printed fields
        ASSERT_NE(qobject_cast<CardPrintForm*>(d), nullptr);
        // Read while the card window is up, so it shows whether the range dialog is still on
        // screen behind it.
        rangeShown = range->isVisible();
        QCoreApplication::processEvents();
        d->reject();
    });
    dialogs.onModal([&](QDialog* d) {
        auto* setup = qobject_cast<SetupForm*>(d);
        ASSERT_NE(setup, nullptr);
        book = setup->basTable.ConnectionString;
        where = setup->basSQLWhere;
        setup->cancelButton->click();
    });
    window->menuItem(u"mnuFilePrintAddress"_s)->trigger();
    EXPECT_EQ(dialogs.modalsShown(), 3);
    EXPECT_EQ(book, window->db.ConnectionString);
    // The setup receives the condition clause followed by the marked filter, matching the
    // markedOnly choice in folder 1.
    EXPECT_EQ(where, kCondition + kMarked);
    EXPECT_TRUE(rangeShown) << "the range dialog stays behind the card printing";
    EXPECT_TRUE(messages.texts().isEmpty());
    // Even with the card window rejected and the setup cancelled, the test expects 13 stored
    // slots.
    EXPECT_EQ(storedSlots(), 13);
}

TEST_F(SelectPrintDataTest, ACardPrintingThatFailsIsReportedAndTheDialogCloses) {
    // Dropping the settings table makes the card printing fail after OK.
    db::Connection(window->db.ConnectionString).execute(u"DROP TABLE LABELSETTING"_s);
    bool closed = false;
    dialogs.onModal([&](QDialog* d) {
        d->findChild<QPushButton*>(u"okButton"_s)->click();
        // Read right after the click, so OK must already have hidden the dialog even though the
        // printing failed.
        closed = !d->isVisible();
    });
    window->menuItem(u"mnuFilePrintAddress"_s)->trigger();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith(u"異常な状態が発生しました\n"_s)) << messages.texts()[0].toStdString();
    EXPECT_TRUE(closed);
    // Only the range dialog was shown, because the card window never opened.
    EXPECT_EQ(dialogs.modalsShown(), 1);
}

}  // namespace
