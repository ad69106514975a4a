/*
 * Tests the print dialog frmSendDoc, opened from the main window's command. The tests cover which
 * printers it lists, which forms a chosen content enables, the checks its run and preview commands
 * make, and the SENDBOX and SENDLOG rows a run leaves. SetUp starts a private CUPS server and adds
 * four queues before the base set-up opens the book. TearDown clears the mail preview factory,
 * runs the base tear-down and stops CUPS last. Each test drives the dialog through withDialog,
 * whose script runs while the dialog is modal. The fixture's recorded runner turns each started
 * job into an entry in runs, such as "P:1".
 */
#include "lm_contentedit/MailPreview.h"
#include "lumaro/MailPreviewLink.h"
#include "lumaro/frmSendDoc.h"
#include "lumaro/tests/SendMailFixture.h"
#include "platform/grid/FlexGrid.h"
#include "platform/print/Printers.h"
#include "platform/print/testing/PrivateCups.h"
#include "platform/tree/TreeView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <memory>

namespace {

// The book of the mail dialog's tests with two more contents (HTML only; text and HTML), a private CUPS
// server with a PDF queue, a queue named like a fax driver and one with "fax" in lower case.
class SendDocTest : public SendMailTest {
protected:
    void SetUp() override {
        // When a private CUPS server cannot be made here, the whole test is skipped with the
        // reason, and cups stays null, which TearDown tests before undoing anything.
        if (const QString why = print::testing::PrivateCups::missingPart(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        cups = std::make_unique<print::testing::PrivateCups>();
        ASSERT_TRUE(cups->isRunning()) << cups->startError().toStdString();
        // Two of the four queues have fax-like names, one in capitals (Office_FAX) and one in
        // lower case (my_fax_1). The opening test expects only lumaro_pdf and second in the list,
        // so both must be left out.
        for (const QString& q : {u"lumaro_pdf"_s, u"Office_FAX"_s, u"second"_s, u"my_fax_1"_s})
            ASSERT_TRUE(cups->addQueue(q)) << cups->lastOutput().toStdString();
        // The queues exist before the base set-up opens the book and the main window, so any
        // printer list built afterwards sees them.
        SendMailTest::SetUp();
        useMailPreview();  // as the program's start does: the mail preview is lm_mailview's
    }
    void TearDown() override {
        // A skipped test never got past the skip, so there is no factory, window or server to
        // undo.
        if (!cups) return;
        // Undoes the factory useMailPreview installed, before the base tear-down takes the window
        // down.
        mailpreview::setFactory({});
        SendMailTest::TearDown();
        cups.reset();
    }
    void fillBook(db::Connection& c) override {
        SendMailTest::fillBook(c);
        // Node 4 holds content 13, which has only HTML, and node 5 holds content 14, which has
        // text and HTML. addFolder marks both as content nodes because their content numbers are
        // not zero.
        addFolder(c, 4, 1, u"ページ"_s, 13);
        addContent(c, 13, QVariant(), u"<p>{{姓}}</p>"_s, QVariant(), 0);
        addFolder(c, 5, 1, u"両方"_s, 14);
        addContent(c, 14, u"{{姓}}"_s, u"<p>{{姓}}</p>"_s, QVariant(), 0);
    }
    // Opens the dialog through the main window's command and runs script on it; true when it closed.
    bool withDialog(const std::function<void(frmSendDoc*)>& script, const std::function<void()>& next = {}) {
        // No preparation window is expected here. next runs before the command is triggered, so
        // the modal handlers it registers wait for the dialogs that come after this one.
        return withDialogOf<frmSendDoc>(u"mnuSendDoc"_s, script, false, next);
    }
    static QStringList items(const QComboBox* combo) {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
        return out;
    }
    static QString enabledOptions(const frmSendDoc* f) {
        QString out;
        // One digit per option in the order text, HTML, document, so the HTML-only node 4 gives
        // "010".
        for (const QRadioButton* o : {f->textOption, f->htmlOption, f->wordOption}) out += o->isEnabled() ? u'1' : u'0';
        return out;
    }
    // Everything chosen: content 春 as text, a title, the second printer.
    static void chooseAll(frmSendDoc* f) {
        // Node 2 is the base book's content 11, which has only text, so the text option is the one
        // that can be checked.
        choose(f->contentTree, u"2"_s);
        f->textOption->setChecked(true);
        f->titleEdit->setText(u"ご案内"_s);
        f->printerCombo->setCurrentIndex(f->printerCombo->findText(u"second"_s));
    }
    std::unique_ptr<print::testing::PrivateCups> cups;
};

// A fresh dialog has no printer and no node chosen, so every form is disabled and OK is disabled
// until a content is picked.
TEST_F(SendDocTest, ItOpensWithThePrintersWithoutFaxAndNothingChosen) {
    EXPECT_TRUE(withDialog([](frmSendDoc* f) {
        EXPECT_EQ(f->windowTitle(), u"プリント"_s);
        EXPECT_EQ(items(f->printerCombo), (QStringList{u"lumaro_pdf"_s, u"second"_s}));
        EXPECT_EQ(f->printerCombo->currentIndex(), -1);
        EXPECT_EQ(items(f->selectModeCombo),
                  (QStringList{u"抽出データすべて"_s, u"抽出データ（マーク以外）"_s, u"マークのみ"_s}));
        EXPECT_EQ(f->selectModeCombo->currentIndex(), 0);
        EXPECT_EQ(f->contentTree->selectedNode(), nullptr);
        EXPECT_EQ(enabledOptions(f), u"000"_s);
        EXPECT_FALSE(f->okButton->isEnabled());
        EXPECT_TRUE(f->okButton->isDefault());
        EXPECT_TRUE(f->titleEdit->text().isEmpty());
        EXPECT_TRUE(f->folderEdit->text().isEmpty());
        f->cancelButton->click();
    }));
    // The toolbar button opens it too.
    dialogs.onModal([](QDialog* d) { EXPECT_NE(qobject_cast<frmSendDoc*>(d), nullptr); });
    window->findChild<QAction*>(u"tbToolBar_PrintDoc"_s)->trigger();
    EXPECT_EQ(dialogs.modalsShown(), 2);
}

TEST_F(SendDocTest, ChoosingANodeEnablesTheFormsTheContentHasAndTheCommand) {
    withDialog([](frmSendDoc* f) {
        const struct {
            QString key, label, options;
            bool ok;
        } cases[] = {{u"2"_s, u"春 [テキスト]"_s, u"100"_s, true},   {u"3"_s, u"文書 [文書]"_s, u"001"_s, true},
                     {u"4"_s, u"ページ [HTML]"_s, u"010"_s, true}, {u"5"_s, u"両方 [テキスト/HTML]"_s, u"110"_s, true},
                     {u"1"_s, QString(), u"000"_s, false},          {u"0"_s, QString(), u"000"_s, false}};
        for (const auto& c : cases) {
            f->textOption->setChecked(f->textOption->isEnabled());
            choose(f->contentTree, c.key);
            // Only the label's first word is compared, e.g. "春" from "春 [テキスト]". For an empty
            // label, section gives an empty string, which every text starts with, hence the
            // separate check below.
            EXPECT_TRUE(f->contentLabel->text().startsWith(c.label.section(u' ', 0, 0))) << c.key.toStdString();
            if (c.label.isEmpty()) {
                EXPECT_TRUE(f->contentLabel->text().isEmpty()) << c.key.toStdString();
            }
            EXPECT_EQ(enabledOptions(f), c.options) << c.key.toStdString();
            EXPECT_FALSE(f->textOption->isChecked() || f->htmlOption->isChecked() || f->wordOption->isChecked());
            EXPECT_EQ(f->okButton->isEnabled(), c.ok) << c.key.toStdString();
        }
        f->cancelButton->click();
    });
}

TEST_F(SendDocTest, EveryCheckOfTheCommandKeepsTheWindowAsItWas) {
    const QString nothing = u"必要な情報が選択されていません"_s;
    // Each entry undoes one of chooseAll's choices. Every one must leave the dialog open with the
    // single "nothing chosen" message.
    const std::function<void(frmSendDoc*)> unset[] = {
        [](frmSendDoc* f) { f->titleEdit->clear(); },
        [](frmSendDoc* f) { f->printerCombo->setCurrentIndex(-1); },
        [](frmSendDoc* f) { choose(f->contentTree, u"2"_s); },  // a new choice of the node clears the form
    };
    for (const auto& undo : unset) {
        messages.clear();
        EXPECT_FALSE(withDialog([&](frmSendDoc* f) {
            chooseAll(f);
            undo(f);
            f->okButton->click();
        }));
        EXPECT_EQ(messages.texts(), QStringList{nothing});
    }
    // None of the refused runs may have started a job.
    EXPECT_TRUE(runs.isEmpty());
    // The preview without a content, or with a folder, says the same.
    messages.clear();
    // A preview with nothing chosen, and then with folder 1 chosen, must each give the same
    // message, which makes two in all.
    withDialog([](frmSendDoc* f) {
        f->previewButton->click();
        choose(f->contentTree, u"1"_s);
        f->previewButton->click();
    });
    EXPECT_EQ(messages.texts(), (QStringList{nothing, nothing}));
    // A selection without addresses: the preview says so; the job itself is left to the engine.
    messages.clear();
    // Condition set 8 looks for a name containing 該当なし, which none of the three addresses has.
    window->SelectedCond = 8;
    withDialog([](frmSendDoc* f) {
        chooseAll(f);
        f->previewButton->click();
    });
    // The preview checks the selection itself and reports it as empty.
    EXPECT_EQ(messages.texts(), QStringList{u"対象レコードが存在しません"_s});
}

TEST_F(SendDocTest, RunStartsThePrintJobOnTheChosenPrinterWhichStaysTheDefault) {
    ASSERT_NE(print::defaultPrinter(), u"second"_s);
    EXPECT_TRUE(withDialog(
        [](frmSendDoc* f) {
            chooseAll(f);
            // Mode 1 takes only unmarked addresses.
            f->selectModeCombo->setCurrentIndex(1);
            f->okButton->click();
        },
        [this] { letPreparationRun(); }));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'/').toStdString();
    // The runner recorded method P for SENDBOX row 1.
    ASSERT_EQ(runs, QStringList{u"P:1"_s});
    db::Recordset rs = program::AddrConn->query(u"SELECT * FROM SENDBOX WHERE SENDBOX_NO = 1"_s);
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs.text(u"CONTENT_TYPE"_s), u"P"_s);
    EXPECT_EQ(rs.text(u"SUBJECT"_s), u"ご案内"_s);
    // Content 11 is the content of node 2.
    EXPECT_EQ(rs.text(u"CONTENT_NO"_s), u"11"_s);
    EXPECT_EQ(rs.text(u"USE_CONTENT"_s), u"0"_s);
    // A print job uses no account, so ACCOUNT_NO is 0.
    EXPECT_EQ(rs.text(u"ACCOUNT_NO"_s), u"0"_s);
    // Unmarked addresses only: 川口 and 山本.
    EXPECT_EQ(program::AddrConn->scalar(u"SELECT COUNT(*) FROM SENDLOG WHERE SENDBOX_NO = 1"_s).toInt(), 2);
    EXPECT_EQ(print::defaultPrinter(), u"second"_s);
}

TEST_F(SendDocTest, APrinterGoneSinceTheListWasMadeIsSaidAndNothingStarts) {
    EXPECT_FALSE(withDialog([this](frmSendDoc* f) {
        chooseAll(f);
        // The queue goes away while the dialog is open, after its printer list was made.
        ASSERT_TRUE(cups->removeQueue(u"second"_s));
        f->okButton->click();
    }));
    ASSERT_EQ(messages.texts().size(), 1);
    // The message must name the missing printer, and the dialog stays open.
    EXPECT_TRUE(messages.texts()[0].contains(u"second"_s)) << messages.texts()[0].toStdString();
    EXPECT_TRUE(runs.isEmpty());
}

TEST_F(SendDocTest, TheFolderChoiceIsShownOnly) {
    withDialog([this](frmSendDoc* f) {
        // The next file request is answered with the home folder.
        dialogs.chooseFile(home.path());
        f->folderButton->click();
        EXPECT_EQ(f->folderEdit->text(), home.path());
        // An empty answer stands for a cancelled chooser and must leave the earlier folder shown.
        dialogs.chooseFile(QString());  // cancelled
        f->folderButton->click();
        EXPECT_EQ(f->folderEdit->text(), home.path());
        f->cancelButton->click();
    });
    ASSERT_GE(dialogs.fileRequests().size(), 1);
    // The first request carries the dialog's folder prompt as its title.
    EXPECT_EQ(dialogs.fileRequests().first().title, u"フォルダを選択してください。"_s);
}

TEST_F(SendDocTest, ThePreviewOfAnHtmlContentIsTheMailPreviewOfTheSelection) {
    int shown = -1;
    withDialog(
        [](frmSendDoc* f) {
            choose(f->contentTree, u"4"_s);
            // Content 4 has only HTML, so this is the only form it can use.
            f->htmlOption->setChecked(true);
            f->previewButton->click();
            // The preview leaves the dialog open.
            EXPECT_TRUE(f->isVisible());
            f->cancelButton->click();
        },
        [&] {
            // The mail preview comes up as a modal after the print dialog. Its address grid has
            // one row per address of the selection, which here is mode 0 at the book's root, so
            // all three addresses.
            dialogs.onModal([&shown](QDialog* d) {
                if (auto* g = d->findChild<grid::FlexGrid*>(u"addressGrid"_s)) shown = g->rows();
            });
        });
    EXPECT_EQ(shown, 3);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'/').toStdString();
}

TEST_F(SendDocTest, ClipboardKeysNeverReachTheTree) {
    withDialog([](frmSendDoc* f) {
        // The dialog is shown and made active, so the key clicks pass through real focus handling.
        f->show();
        f->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f));
        choose(f->contentTree, u"2"_s);
        f->contentTree->setFocus();
        QApplication::clipboard()->setText(u"clip"_s);
        QTest::keyClick(f->contentTree, Qt::Key_C, Qt::ControlModifier);
        // Ctrl+C on the tree must leave the clipboard as it was.
        EXPECT_EQ(QApplication::clipboard()->text(), u"clip"_s);
        f->titleEdit->setText(u"件名"_s);
        f->titleEdit->selectAll();
        f->titleEdit->setFocus();
        QTest::keyClick(f->titleEdit, Qt::Key_C, Qt::ControlModifier);
        // The same keys in a line edit still copy its selected text.
        EXPECT_EQ(QApplication::clipboard()->text(), u"件名"_s);  // the title is no tree
        f->cancelButton->click();
    });
}

}  // namespace
