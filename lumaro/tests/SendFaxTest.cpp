/*
 * Tests the fax dialog frmSendFax. The tests cover the fax fields taken from the book, the forms
 * each content offers, running with and without a fax line, previews of document content, and the
 * send box's retry and preview of a fax job. RecordedPreview appends one "kind|content|SQL" entry
 * to the fixture's previews list for every document-preview call. SetUp installs it as the
 * docpreview factory, with a fake fax program standing for a configured line. TearDown clears both
 * before the base tear-down. lastJob reduces the newest SENDBOX row to one pipe-joined string, so
 * a whole job is checked in one comparison.
 */
#include "lm_contentedit/MailPreview.h"
#include "lm_dispatch/frmExecutingFax.h"
#include "lumaro/MailPreviewLink.h"
#include "lumaro/frmSendFax.h"
#include "lumaro/frmSendbox.h"
#include "lumaro/tests/SendMailFixture.h"
#include "platform/fax/FaxLineSettings.h"
#include "platform/fax/FaxSettings.h"
#include "platform/forms/Settings.h"
#include "platform/document/testing/FakeOffice.h"
#include "platform/fax/testing/FakeFax.h"
#include "platform/grid/FlexGrid.h"
#include "platform/tree/TreeView.h"

#include <QFile>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <functional>

namespace {

// A preview that records its calls.
struct RecordedPreview : MailPreview {
    // Holds a reference to the caller's list, which must outlive it. The fixture's factory passes
    // its own previews member.
    explicit RecordedPreview(QStringList& calls, QString kind) : calls_(calls), kind_(std::move(kind)) {}
    void lm_mailview(const QString&, const QString& SQL, const QString& Content_No, const QString&) override {
        // Only the content number and the SQL are recorded, e.g. "doc|12|SELECT * FROM ADDRESS…".
        calls_ << kind_ + u'|' + Content_No + u'|' + SQL;
    }
    QStringList& calls_;
    QString kind_;
};

// The mail set-up's book with FAX2 and FAX3 (no FAX1) and fax numbers; contents 11 (text), 12 (Word only),
// 13 (text and HTML), 14 (none of the three).
class SendFaxTest : public SendMailTest {
protected:
    // The book gets the fax fields FAX2 and FAX3 in addition to the sample fields.
    QList<FieldGridRow> fields() const override { return faxFields(); }
    void fillBook(db::Connection& c) override {
        SendMailTest::fillBook(c);
        addFaxNumbers(c);
        addFolder(c, 4, 1, u"両方"_s, 13);
        addContent(c, 13, u"本文"_s, u"<p>本文</p>"_s, QVariant(), 0);
        addFolder(c, 5, 1, u"空"_s, 14);
        // Content 14 has no text, HTML or document, so node 5 offers no form.
        addContent(c, 14, QVariant(), QVariant(), QVariant(), 0);
    }
    void SetUp() override {
        SendMailTest::SetUp();
        // Each preview the dialog asks for is a new RecordedPreview writing to previews.
        docpreview::setFactory([this] { return std::make_unique<RecordedPreview>(previews, u"doc"_s); });
        // A fax line is set up: the program the fake stands for.
        fax::setProgramFactory([] { return std::make_unique<fax::testing::FakeFaxProgram>(); });
    }
    void TearDown() override {
        docpreview::setFactory({});
        fax::setProgramFactory({});
        SendMailTest::TearDown();
    }
    bool withDialog(const std::function<void(frmSendFax*)>& script, bool startsJob = false) {
        // With startsJob, the preparation window that follows the dialog is expected and left to
        // run.
        return withDialogOf<frmSendFax>(u"mnuSendFax"_s, script, startsJob);
    }
    static QStringList enabledOptions(frmSendFax* f) {
        QStringList out;
        for (QRadioButton* b : {f->textOption, f->htmlOption, f->wordOption})
            if (b->isEnabled()) out << b->text() + (b->isChecked() ? u"*"_s : QString());
        return out;
    }
    QString lastJob() {
        // Newest first, so the first row is the last job. With no job at all the result is an
        // empty string.
        db::Recordset rs = program::AddrConn->query(u"SELECT * FROM SENDBOX ORDER BY SENDBOX_NO DESC"_s);
        if (rs.eof()) return {};
        QStringList parts;
        for (const QString& col : {u"CONTENT_TYPE"_s, u"SUBJECT"_s, u"CONTENT_NO"_s, u"USE_CONTENT"_s, u"ACCOUNT_NO"_s})
            parts << rs.text(col);
        return parts.join(u'|');
    }
    QStringList previews;
};

}  // namespace

TEST_F(SendFaxTest, ItOpensWithTheFaxFieldsOfTheBookAndNothingChosen) {
    EXPECT_TRUE(withDialog([](frmSendFax* f) {
        EXPECT_EQ(f->windowTitle(), u"ＦＡＸ送信"_s);
        // The book has no FAX1, so the combo holds FAX2 and FAX3. FaxFieldIds maps each combo
        // index to its field id.
        EXPECT_EQ(f->faxFieldCombo->count(), 2);
        EXPECT_EQ(f->faxFieldCombo->itemText(0), u"FAX番号2"_s);
        EXPECT_EQ(f->FaxFieldIds[0], u"FAX2"_s);
        EXPECT_EQ(f->FaxFieldIds[1], u"FAX3"_s);
        EXPECT_EQ(f->faxFieldCombo->currentIndex(), -1);
        EXPECT_EQ(f->selectModeCombo->currentText(), u"抽出データすべて"_s);
        EXPECT_FALSE(f->okButton->isEnabled());
        EXPECT_TRUE(f->okButton->isDefault());
        EXPECT_TRUE(enabledOptions(f).isEmpty());
        f->cancelButton->click();
    }));
}

TEST_F(SendFaxTest, ChoosingAContentOffersTheFormsItHasAndAFolderTakesThemBack) {
    EXPECT_TRUE(withDialog([](frmSendFax* f) {
        choose(f->contentTree, u"3"_s);  // 文書: a Word document only
        EXPECT_EQ(enabledOptions(f), QStringList{u"WORD"_s});
        EXPECT_TRUE(f->okButton->isEnabled());
        // The label has no space between the caption and its parts.
        EXPECT_EQ(f->contentLabel->text(), u"文書[文書]"_s);  // the node's caption, labelled with its parts
        choose(f->contentTree, u"4"_s);  // text and HTML
        EXPECT_EQ(enabledOptions(f), (QStringList{u"ﾃｷｽﾄ"_s, u"HTML"_s}));
        f->htmlOption->setChecked(true);
        // Choosing a folder disables every form, unchecks the HTML option that was checked, and
        // empties the label.
        choose(f->contentTree, u"1"_s);  // a folder
        EXPECT_TRUE(enabledOptions(f).isEmpty());
        EXPECT_FALSE(f->htmlOption->isChecked());
        EXPECT_FALSE(f->okButton->isEnabled());
        EXPECT_TRUE(f->contentLabel->text().isEmpty());
        choose(f->contentTree, u"5"_s);  // none of the three
        EXPECT_FALSE(f->okButton->isEnabled());
        EXPECT_TRUE(f->contentLabel->text().isEmpty());
        choose(f->accountTree, u"2"_s);
        EXPECT_EQ(f->accountList->count(), 6);
        EXPECT_EQ(f->accountList->item(4)->text(), u"03-1111-2222"_s);
        choose(f->accountTree, u"1"_s);
        EXPECT_EQ(f->accountList->count(), 0);
        f->cancelButton->click();
    }));
}

TEST_F(SendFaxTest, ClipboardKeysNeverReachTheTrees) {
    EXPECT_TRUE(withDialog([](frmSendFax* f) {
        f->activateWindow();
        f->contentTree->setFocus();
        QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
        QApplication::clipboard()->setText(u"before"_s);
        // sendEvent reports the key press as handled, yet the clipboard keeps its text.
        EXPECT_TRUE(QApplication::sendEvent(f->contentTree, &copy));
        EXPECT_EQ(QApplication::clipboard()->text(), u"before"_s);
        f->cancelButton->click();
    }));
}

TEST_F(SendFaxTest, RunWithoutEverythingChosenSaysSoAndStays) {
    EXPECT_FALSE(withDialog([](frmSendFax* f) {
        choose(f->contentTree, u"2"_s);
        choose(f->accountTree, u"2"_s);
        f->faxFieldCombo->setCurrentIndex(0);
        f->titleEdit->setText(u"ご案内"_s);
        // Content, account, field and title are chosen, but no form is checked.
        f->okButton->click();  // no form chosen
    }));
    EXPECT_EQ(messages.texts(), QStringList{u"必要な情報が選択されていません"_s});
    EXPECT_TRUE(runs.isEmpty());
}

TEST_F(SendFaxTest, RunStartsTheFaxJobWithTheChosenFormAndField) {
    EXPECT_TRUE(withDialog([](frmSendFax* f) {
        choose(f->contentTree, u"3"_s);
        f->wordOption->setChecked(true);
        choose(f->accountTree, u"2"_s);
        f->faxFieldCombo->setCurrentIndex(0);
        f->titleEdit->setText(u"FAXご案内"_s);
        f->okButton->click();
    }, true));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'/').toStdString();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_TRUE(runs[0].startsWith(u"F:"_s));
    EXPECT_EQ(lastJob(), u"F|FAXご案内|12|2|2"_s);
    // Address 2's log row is addressed to its FAX2 number.
    EXPECT_EQ(program::AddrConn->scalar(u"SELECT TO_ADDRESS FROM SENDLOG WHERE ADDRESS_NO = 2"_s).toString(), u"03-2222-0002"_s);
}

// Without a fax line, running offers the line's window; once a line is stored there the job goes on, and
// declined or cancelled, nothing is prepared and the set-up stays open.
TEST_F(SendFaxTest, RunWithoutAFaxLineOffersItsSettingsAndGoesOnOnceOneIsSet) {
    // Without a program factory there is no fax line.
    fax::setProgramFactory({});
    auto fill = [](frmSendFax* f) {
        choose(f->contentTree, u"2"_s);
        f->textOption->setChecked(true);
        choose(f->accountTree, u"2"_s);
        f->faxFieldCombo->setCurrentIndex(0);
        f->titleEdit->setText(u"FAX"_s);
    };
    const QString offer = u"FAXの送信先が設定されていません。FAXの設定を開きますか？"_s;
    EXPECT_FALSE(withDialog([&](frmSendFax* f) {
        fill(f);
        // The first offer is answered No, so the dialog stays open.
        messages.answer(forms::Answer::No);
        f->okButton->click();
        EXPECT_TRUE(f->isVisible());
        // On the second click the offer is followed by the line window. Its Cancel leaves the
        // dialog open again, so nothing is prepared.
        dialogs.onModal([](QDialog* d) {
            auto* w = qobject_cast<fax::FaxLineSettings*>(d);
            ASSERT_NE(w, nullptr);
            w->cancelButton->click();
        });
        f->okButton->click();
    }));
    // Both clicks showed the offer.
    EXPECT_EQ(messages.texts(), (QStringList{offer, offer}));
    EXPECT_EQ(lastJob(), QString());
    EXPECT_TRUE(runs.isEmpty());

    messages.clear();
    // The folder that will stand as the fax line for the second run.
    QTemporaryDir folder;
    const auto run = [&](frmSendFax* f) {
        fill(f);
        f->okButton->click();
    };
    // withDialogOf is called directly so that next can queue the line window's handler before the
    // preparation window's, in the order the two appear.
    EXPECT_TRUE(withDialogOf<frmSendFax>(u"mnuSendFax"_s, run, false, [&] {
        dialogs.onModal([&](QDialog* d) {
            auto* w = qobject_cast<fax::FaxLineSettings*>(d);
            ASSERT_NE(w, nullptr);
            // Choosing folder output with a path stores the line, so the run goes on.
            w->folderOption->setChecked(true);
            w->folderEdit->setText(folder.path());
            w->okButton->click();
        });
        letPreparationRun();
    }));
    EXPECT_EQ(messages.texts(), QStringList{offer});
    // The folder is kept under Lumaro/Settings/FaxFolder.
    EXPECT_EQ(forms::getSetting(u"Lumaro"_s, u"Settings"_s, u"FaxFolder"_s), folder.path());
    // The text content 11, USE_CONTENT 0, account 2.
    EXPECT_EQ(lastJob(), u"F|FAX|11|0|2"_s);
    EXPECT_EQ(runs.size(), 1);
}

// The fax dialog leaves an empty selection to the engine, which prepares nothing.
TEST_F(SendFaxTest, RunWithAnEmptySelectionClosesWithoutAJob) {
    // Every mark is cleared, so mode 2 (marked only) selects nothing.
    program::AddrConn->execute(u"UPDATE ADDRESS_INFO SET MARK = 0"_s);
    EXPECT_TRUE(withDialog([](frmSendFax* f) {
        choose(f->contentTree, u"2"_s);
        f->textOption->setChecked(true);
        choose(f->accountTree, u"2"_s);
        f->faxFieldCombo->setCurrentIndex(1);
        f->selectModeCombo->setCurrentIndex(2);
        f->titleEdit->setText(u"x"_s);
        f->okButton->click();
    }));
    // The dialog closed, yet no preparation ran, no job started and no SENDBOX row was written.
    EXPECT_TRUE(runs.isEmpty());
    EXPECT_EQ(lastJob(), QString());
}

TEST_F(SendFaxTest, APreviewGoesToTheWordPreviewForWordAndReusesIt) {
    EXPECT_TRUE(withDialog([this](frmSendFax* f) {
        // A preview with nothing chosen is refused with the "nothing chosen" message.
        f->previewButton->click();
        EXPECT_EQ(messages.texts(), QStringList{u"必要な情報が選択されていません"_s});
        choose(f->contentTree, u"3"_s);
        choose(f->accountTree, u"2"_s);
        f->wordOption->setChecked(true);
        f->previewButton->click();
        f->previewButton->click();
        // Two clicks give two recorded previews.
        EXPECT_EQ(previews.size(), 2);
        EXPECT_TRUE(previews[0].startsWith(u"doc|12|SELECT * FROM ADDRESS"_s)) << previews[0].toStdString();
        f->selectModeCombo->setCurrentIndex(2);
        // Mode 2 with every mark cleared selects nothing, so the preview is refused and previews
        // stays at two.
        program::AddrConn->execute(u"UPDATE ADDRESS_INFO SET MARK = 0"_s);
        f->previewButton->click();
        EXPECT_EQ(messages.texts().last(), u"対象レコードが存在しません"_s);
        EXPECT_EQ(previews.size(), 2);
        f->cancelButton->click();
    }));
}

// The send box sends a fax job's rows again through the fax run, and previews a Word fax job in the Word
// preview.
TEST_F(SendFaxTest, TheSendBoxRetriesAndPreviewsAFaxJob) {
    // A letter that can go, so that the run gets as far as the word processor.
    QTemporaryDir letters;
    // A real file behind DOC_FILENAME lets the run get past the file and on to the word processor.
    const QString letter = letters.filePath(u"a.doc"_s);
    QFile file(letter);
    // "letter" is 6 bytes, so a short write fails the assertion.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("letter") == 6);
    file.close();
    program::AddrConn->execute(u"UPDATE CONTENT SET DOC_FILENAME = ? WHERE CONTENT_NO = 12"_s, {letter});
    EXPECT_TRUE(withDialog([](frmSendFax* f) {
        choose(f->contentTree, u"3"_s);
        f->wordOption->setChecked(true);
        choose(f->accountTree, u"2"_s);
        f->faxFieldCombo->setCurrentIndex(0);
        f->titleEdit->setText(u"FAX"_s);
        f->okButton->click();
    }, true));
    ASSERT_EQ(runs.size(), 1);
    // A runs entry reads "F:<number>", so mid(2) gives the SENDBOX number.
    const int job = runs[0].mid(2).toInt();
    // With the runner cleared, the retry runs the real fax window rather than being recorded.
    sendingwindows::setRunner({});
    fax::testing::FakeFaxProgram fake;
    // borrow hands out the local fake, so its calls stay readable after the run.
    fax::setProgramFactory([&fake] { return fax::testing::borrow(fake); });
    frmSendbox box;
    int row = -1;
    // Finds the grid row whose first column holds the job's number.
    for (int r = 0; r < box.jobGrid->rows(); ++r)
        if (box.jobGrid->textMatrix(r, 0).toInt() == job) row = r;
    ASSERT_GE(row, 0);
    box.jobGrid->selectRow(row);
    box.jobGrid->click(row, 4);
    box.previewButton->click();
    ASSERT_EQ(previews.size(), 1);
    // The send box previews only the job's addresses, through an IN list on ADDRESS_NO.
    EXPECT_TRUE(previews[0].startsWith(u"doc|12|SELECT * FROM ADDRESS WHERE ADDRESS_NO IN"_s));
    // No word processor here: the run says so and leaves the rows as they were.
    office::testing::FakeOfficeScope office;
    office.provider().installed = false;
    // The fax window must close on its own within 20 seconds.
    dialogs.onModal([](QDialog* d) {
        EXPECT_NE(qobject_cast<frmExecutingFax*>(d), nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d->isVisible(); }, 20000));
    });
    box.retryButton->click();
    // The fax program was opened before the word processor was found missing.
    EXPECT_TRUE(fake.calls.contains(u"open"_s));
    EXPECT_TRUE(messages.texts().last().startsWith(u"Word文書を扱うワードプロセッサーを起動できませんでした"_s));
    // The job was made with mode all, so it has three log rows, and all three must end with STATUS
    // '9'.
    EXPECT_EQ(program::AddrConn->scalar(u"SELECT COUNT(*) FROM SENDLOG WHERE SENDBOX_NO = ? AND STATUS = '9'"_s, {job}).toInt(), 3);
}
