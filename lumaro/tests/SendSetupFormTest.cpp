// The three send set-ups through the form they share: each opens, checks, runs, cancels and previews as
// its own job asks.
#include "lm_contentedit/MailPreview.h"
#include "lumaro/MailPreviewLink.h"
#include "lumaro/SendSetupForm.h"
#include "lumaro/tests/SendMailFixture.h"
#include "platform/fax/FaxSettings.h"
#include "platform/fax/testing/FakeFax.h"
#include "platform/print/Printers.h"
#include "platform/print/testing/PrivateCups.h"
#include "platform/tree/TreeView.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <memory>

namespace {

// What sets one dialog apart, as its tests see it.
struct Kind {
    const char* name;
    QString command, caption, titleName, destinationName;
    bool account, forms;
    QString job;      // SENDBOX of chooseAll's job: CONTENT_TYPE|SUBJECT|CONTENT_NO|USE_CONTENT|ACCOUNT_NO
    QString sig;      // the preview's signature
    bool closesEmpty; // an empty selection: the run says so and closes (else it goes to the engine)
    bool toolBar;     // the commands on a toolbar, always on (else 実行 is on only for a content the job takes)
};

const Kind kMail{"mail", u"mnuSendMail"_s, u"メール送信"_s, u"subjectEdit"_s, u"mailFieldCombo"_s, true, false,
                 u"M|ご案内|11|0|2"_s, u"\r\n\r\n署名"_s, true, true};
const Kind kFax{"fax", u"mnuSendFax"_s, u"ＦＡＸ送信"_s, u"titleEdit"_s, u"faxFieldCombo"_s, true, true,
                u"F|ご案内|11|0|2"_s, u"\r\n\r\n署名"_s, false, false};
const Kind kDoc{"print", u"mnuSendDoc"_s, u"プリント"_s, u"titleEdit"_s, u"printerCombo"_s, false, true,
                u"P|ご案内|11|0|0"_s, u""_s, false, false};

void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }

// The previews the dialog asks for: kind|content|signature.
struct RecordingPreview : MailPreview {
    RecordingPreview(QStringList& calls, QString kind) : calls_(calls), kind_(std::move(kind)) {}
    void lm_mailview(const QString&, const QString&, const QString& Content_No, const QString& Sig) override {
        calls_ << kind_ + u'|' + Content_No + u'|' + Sig;
    }
    QStringList& calls_;
    QString kind_;
};

// The mail set-up's book with FAX2 and FAX3, a fax line, and for the print set-up a private CUPS server
// with the queue "second"; previews recorded.
class SendSetupFormTest : public SendMailTest, public ::testing::WithParamInterface<Kind> {
protected:
    void SetUp() override {
        if (GetParam().command == kDoc.command) {
            if (const QString why = print::testing::PrivateCups::missingPart(); !why.isEmpty())
                GTEST_SKIP() << why.toStdString();
            cups = std::make_unique<print::testing::PrivateCups>();
            ASSERT_TRUE(cups->isRunning()) << cups->startError().toStdString();
            ASSERT_TRUE(cups->addQueue(u"second"_s)) << cups->lastOutput().toStdString();
        }
        SendMailTest::SetUp();
        fax::setProgramFactory([] { return std::make_unique<fax::testing::FakeFaxProgram>(); });
        mailpreview::setFactory([this] { return recorder(u"mail"_s); });
        docpreview::setFactory([this] { return recorder(u"doc"_s); });
        started = true;
    }
    void TearDown() override {
        if (!started) return;
        mailpreview::setFactory({});
        docpreview::setFactory({});
        fax::setProgramFactory({});
        SendMailTest::TearDown();
        cups.reset();
    }
    QList<FieldGridRow> fields() const override { return faxFields(); }
    void fillBook(db::Connection& c) override {
        SendMailTest::fillBook(c);
        addFaxNumbers(c);
    }

    std::unique_ptr<MailPreview> recorder(const QString& kind) {
        ++previewsMade;
        return std::make_unique<RecordingPreview>(previews, kind);
    }
    QLineEdit* title(SendSetupForm* f) const { return f->findChild<QLineEdit*>(GetParam().titleName); }
    QComboBox* destination(SendSetupForm* f) const { return f->findChild<QComboBox*>(GetParam().destinationName); }
    // Everything chosen: content 春 (text) as text, account メイン, the title, the first destination (the
    // print set-up: the queue "second").
    void chooseAll(SendSetupForm* f) const {
        choose(f->contentTree, u"2"_s);
        if (f->textOption) f->textOption->setChecked(true);
        if (f->accountTree) choose(f->accountTree, u"2"_s);
        title(f)->setText(u"ご案内"_s);
        QComboBox* to = destination(f);
        to->setCurrentIndex(std::max(0, to->findText(u"second"_s)));
    }
    // "ok", "preview" or "cancel": the button, or on the mail set-up's toolbar the action.
    static void press(SendSetupForm* f, const QString& command) {
        if (f->okButton) {
            (command == u"ok"_s ? f->okButton : command == u"preview"_s ? f->previewButton : f->cancelButton)->click();
            return;
        }
        auto* action = f->findChild<QAction*>(command == u"ok"_s ? u"sendButton"_s : command + u"Button"_s);
        ASSERT_NE(action, nullptr) << command.toStdString();
        action->trigger();
    }
    bool withDialog(const std::function<void(SendSetupForm*)>& script, bool startsJob = false) {
        return withDialogOf<SendSetupForm>(GetParam().command, script, startsJob);
    }
    QStringList jobs() {
        QStringList out;
        for (db::Recordset rs = program::AddrConn->query(u"SELECT * FROM SENDBOX ORDER BY SENDBOX_NO"_s); !rs.eof();
             rs.moveNext()) {
            QStringList parts;
            for (const QString& col : {u"CONTENT_TYPE"_s, u"SUBJECT"_s, u"CONTENT_NO"_s, u"USE_CONTENT"_s, u"ACCOUNT_NO"_s})
                parts << rs.text(col);
            out << parts.join(u'|');
        }
        return out;
    }

    std::unique_ptr<print::testing::PrivateCups> cups;
    QStringList previews;
    int previewsMade = 0;
    bool started = false;
};

TEST_P(SendSetupFormTest, ItOpensWithItsPartsAndNothingChosen) {
    const Kind& k = GetParam();
    EXPECT_TRUE(withDialog([&](SendSetupForm* f) {
        EXPECT_EQ(f->windowTitle(), k.caption);
        EXPECT_EQ(f->parentWidget(), program::MainWindow);
        // The print set-up starts with no content chosen; the others at the tree's root.
        tree::Node* chosen = f->contentTree->selectedNode();
        if (k.account) {
            ASSERT_NE(chosen, nullptr);
            EXPECT_EQ(tree::TreeView::key(chosen), u"0"_s);
            EXPECT_EQ(tree::TreeView::key(f->accountTree->selectedNode()), u"0"_s);
            EXPECT_EQ(f->accountList->count(), 0);
        } else {
            EXPECT_EQ(chosen, nullptr);
            EXPECT_EQ(f->accountTree, nullptr);
            EXPECT_EQ(f->findChild<tree::TreeView*>(u"accountTree"_s), nullptr);
        }
        EXPECT_EQ(f->textOption != nullptr, k.forms);
        for (QRadioButton* option : f->findChildren<QRadioButton*>()) {
            EXPECT_FALSE(option->isEnabled()) << option->text().toStdString();
            EXPECT_FALSE(option->isChecked()) << option->text().toStdString();
        }
        EXPECT_TRUE(f->contentLabel->text().isEmpty());
        ASSERT_NE(title(f), nullptr);
        EXPECT_TRUE(title(f)->text().isEmpty());
        ASSERT_NE(destination(f), nullptr);
        EXPECT_GE(destination(f)->count(), 1);
        EXPECT_EQ(destination(f)->currentIndex(), -1);
        EXPECT_EQ(f->selectModeCombo->count(), 3);
        EXPECT_EQ(f->selectModeCombo->currentIndex(), 0);
        if (f->okButton) {
            EXPECT_FALSE(f->okButton->isEnabled());
            EXPECT_TRUE(f->okButton->isDefault());
        }
        press(f, u"cancel"_s);
    }));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'/').toStdString();
}

TEST_P(SendSetupFormTest, RunStoresTheJobAndCancelStoresNothing) {
    const Kind& k = GetParam();
    EXPECT_TRUE(withDialog([this](SendSetupForm* f) {
        chooseAll(f);
        press(f, u"cancel"_s);
    }));
    EXPECT_TRUE(jobs().isEmpty());
    EXPECT_TRUE(runs.isEmpty());

    EXPECT_TRUE(withDialog([this](SendSetupForm* f) {
        chooseAll(f);
        press(f, u"ok"_s);
    }, true));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'/').toStdString();
    EXPECT_EQ(jobs(), QStringList{k.job});
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0], k.job.left(1) + u":1"_s);
    EXPECT_EQ(program::AddrConn->scalar(u"SELECT COUNT(*) FROM SENDLOG WHERE SENDBOX_NO = 1"_s).toInt(), 3);
}

// Each choice left out: the run says so and the window stays as it was, with nothing stored. Where the run
// is a button that is on only for a content the job takes, a folder turns it off instead.
TEST_P(SendSetupFormTest, EachChoiceLeftOutIsSaidAndNothingIsStored) {
    const Kind& k = GetParam();
    const QString nothing = u"必要な情報が選択されていません"_s;
    struct Case {
        const char* name;
        std::function<void(SendSetupForm*)> undo;
        bool applies;
    };
    const Case cases[] = {
        {"empty title", [this](SendSetupForm* f) { title(f)->clear(); }, true},
        {"no destination", [this](SendSetupForm* f) { destination(f)->setCurrentIndex(-1); }, true},
        {"no form", [](SendSetupForm* f) { choose(f->contentTree, u"2"_s); }, k.forms},
        {"account folder", [](SendSetupForm* f) { choose(f->accountTree, u"1"_s); }, k.account},
        // As a Ctrl+click on the chosen node leaves it: reported, but no longer selected.
        {"content let go", [](SendSetupForm* f) {
             tree::Node* n = f->contentTree->selectedNode();
             n->setSelected(false);
             Q_EMIT f->contentTree->nodeClicked(n);
             if (f->textOption) f->textOption->setChecked(true);
         }, true},
    };
    for (const Case& c : cases) {
        if (!c.applies) continue;
        SCOPED_TRACE(c.name);
        messages.clear();
        EXPECT_FALSE(withDialog([&](SendSetupForm* f) {
            chooseAll(f);
            c.undo(f);
            const QString before = title(f)->text();
            press(f, u"ok"_s);
            EXPECT_TRUE(f->isVisible());
            EXPECT_EQ(title(f)->text(), before);
        }));
        EXPECT_EQ(messages.texts(), QStringList{nothing});
    }
    messages.clear();
    EXPECT_FALSE(withDialog([&](SendSetupForm* f) {
        chooseAll(f);
        choose(f->contentTree, u"1"_s);
        EXPECT_TRUE(f->contentLabel->text().isEmpty());
        EXPECT_EQ(f->okButton == nullptr, k.toolBar);
        if (f->okButton) {
            EXPECT_FALSE(f->okButton->isEnabled());
        }
        press(f, u"ok"_s);
    }));
    EXPECT_EQ(messages.texts(), k.toolBar ? QStringList{nothing} : QStringList{});
    EXPECT_TRUE(jobs().isEmpty());
    EXPECT_TRUE(runs.isEmpty());
}

TEST_P(SendSetupFormTest, AnEmptySelectionStartsNoJob) {
    const Kind& k = GetParam();
    window->NodeClick(window->tvTreeView->node(u"2"_s));  // set 8: no address
    EXPECT_TRUE(withDialog([this](SendSetupForm* f) {
        chooseAll(f);
        press(f, u"ok"_s);
    }));
    EXPECT_EQ(messages.texts(), k.closesEmpty ? QStringList{u"対象レコードが存在しません"_s} : QStringList{});
    EXPECT_TRUE(jobs().isEmpty());
    EXPECT_TRUE(runs.isEmpty());
}

// The preview shows the chosen content in the mail preview (the program's preview entry), or for WORD in the
// Word preview, with the account's signature; each preview object serves every later preview of the window.
TEST_P(SendSetupFormTest, APreviewShowsTheChosenContentAndReusesItsPreview) {
    const Kind& k = GetParam();
    EXPECT_FALSE(withDialog([&](SendSetupForm* f) {
        chooseAll(f);
        press(f, u"preview"_s);
        press(f, u"preview"_s);
        if (k.forms) {
            choose(f->contentTree, u"3"_s);  // a Word document only
            f->wordOption->setChecked(true);
            press(f, u"preview"_s);
        }
    }));
    QStringList expected{u"mail|11|"_s + k.sig, u"mail|11|"_s + k.sig};
    if (k.forms) expected << u"doc|12|"_s + k.sig;
    EXPECT_EQ(previews, expected);
    EXPECT_EQ(previewsMade, k.forms ? 2 : 1);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'/').toStdString();
}

TEST_P(SendSetupFormTest, APreviewWithoutWhatItNeedsIsSaidAndShowsNothing) {
    const Kind& k = GetParam();
    const QString nothing = u"必要な情報が選択されていません"_s;
    const QString noTarget = u"対象レコードが存在しません"_s;
    struct Case {
        const char* name;
        std::function<void(SendSetupForm*)> change;
        QString message;
        bool applies;
    };
    const Case cases[] = {
        {"content folder", [](SendSetupForm* f) { choose(f->contentTree, u"1"_s); }, nothing, true},
        {"account folder", [](SendSetupForm* f) { choose(f->accountTree, u"1"_s); }, nothing, k.account},
        {"marked only, none marked",
         [](SendSetupForm* f) {
             program::AddrConn->execute(u"UPDATE ADDRESS_INFO SET MARK = FALSE"_s);
             f->selectModeCombo->setCurrentIndex(2);
         },
         noTarget, true},
        {"no title is no matter", [this](SendSetupForm* f) { title(f)->clear(); }, u""_s, true},
    };
    for (const Case& c : cases) {
        if (!c.applies) continue;
        SCOPED_TRACE(c.name);
        messages.clear();
        previews.clear();
        EXPECT_FALSE(withDialog([&](SendSetupForm* f) {
            chooseAll(f);
            c.change(f);
            press(f, u"preview"_s);
            EXPECT_TRUE(f->isVisible());
        }));
        EXPECT_EQ(messages.texts(), c.message.isEmpty() ? QStringList{} : QStringList{c.message});
        EXPECT_EQ(previews.size(), c.message.isEmpty() ? 1 : 0);
        program::AddrConn->execute(u"UPDATE ADDRESS_INFO SET MARK = (ADDRESS_NO = 1)"_s);
    }
}

INSTANTIATE_TEST_SUITE_P(EachDialog, SendSetupFormTest, ::testing::Values(kMail, kFax, kDoc),
                         [](const ::testing::TestParamInfo<Kind>& param) { return std::string(param.param.name); });

}  // namespace
