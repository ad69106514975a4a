/*
 * Tests the mail dialog frmSendMail. The tests cover its opening state, content captions and their
 * widths, clipboard keys and the tab order, each check of its send and preview commands, and the
 * SENDBOX and SENDLOG rows a send leaves. They also cover sends after a book is reopened or a
 * condition set fails, a real send to a capturing SMTP server, the calls its preview makes, and a
 * book with other mail fields. SendMailDialogTest adds chooseAll and readers of the job tables.
 * BrokenSetTest, SendMailRunTest and OtherMailFieldsTest derive from it and change the book, the
 * runner or the fields. The dialog's commands are toolbar actions reached through f->button with
 * the keys "send", "preview" and "cancel".
 */
#include "addressbook/SelectionSql.h"
#include "lm_contentedit/MailPreview.h"
#include "lm_dispatch/testing/MailRunJob.h"
#include "lm_dispatch/testing/MailRunWindow.h"
#include "lumaro/frmSendMail.h"
#include "lumaro/tests/SendMailFixture.h"
#include "platform/forms/testing/KeyboardRound.h"
#include "platform/grid/FlexGrid.h"
#include "platform/mail/testing/MailPeer.h"
#include "platform/text/Iso2022Jp.h"
#include "platform/tree/TreeView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolBar>

#include <functional>

namespace {

class SendMailDialogTest : public SendMailTest {
protected:
    bool withDialog(const std::function<void(frmSendMail*)>& script, bool startsJob = false,
                    const std::function<void()>& next = {}) {
        // startsJob expects the preparation window after the dialog. next then scripts the modals
        // that follow it.
        return withDialogOf<frmSendMail>(u"mnuSendMail"_s, script, startsJob, next);
    }
    // Everything chosen: content 春, account メイン, the first mail field, the subject.
    static void chooseAll(frmSendMail* f) {
        // Node 2 is content 11, account 2 is メイン, and index 0 is the book's first mail field.
        choose(f->contentTree, u"2"_s);
        choose(f->accountTree, u"2"_s);
        f->mailFieldCombo->setCurrentIndex(0);
        f->subjectEdit->setText(u"ご案内"_s);
    }
    QString sendboxRow(int no) {
        // Six SENDBOX columns joined by "|", or an empty string when the row is missing.
        db::Recordset rs = program::AddrConn->query(u"SELECT * FROM SENDBOX WHERE SENDBOX_NO = ?"_s, {no});
        if (rs.eof()) return {};
        QStringList parts;
        for (const QString& col : {u"CONTENT_TYPE"_s, u"SUBJECT"_s, u"ALL_COUNT"_s, u"CONTENT_NO"_s, u"USE_CONTENT"_s,
                                   u"ACCOUNT_NO"_s})
            parts << rs.text(col);
        return parts.join(u'|');
    }
    // 送信 with everything chosen and the mark mode all: the rows of the log of the job it made (number job).
    QStringList sendSelection(int job) {
        // runs is cleared so the single entry checked belongs to this send. job is the number the
        // caller expects the new SENDBOX row to get.
        runs.clear();
        EXPECT_TRUE(withDialog([](frmSendMail* f) {
            chooseAll(f);
            f->button(u"send"_s)->trigger();
        }, true));
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'/').toStdString();
        EXPECT_EQ(runs, QStringList{u"M:%1"_s.arg(job)});
        return logRows(job);
    }
    QStringList logRows(int no) {
        QStringList out;
        // Sorted by ADDRESS_NO so the list compares in a fixed order.
        for (db::Recordset rs = program::AddrConn->query(
                 u"SELECT * FROM SENDLOG WHERE SENDBOX_NO = ? ORDER BY ADDRESS_NO"_s, {no});
             !rs.eof(); rs.moveNext())
            out << rs.text(u"ADDRESS_NO"_s) + u'|' + rs.text(u"TO_ADDRESS"_s);
        return out;
    }
};

TEST_F(SendMailDialogTest, ItOpensWithTheTreesAtTheirRootsAndNothingChosen) {
    EXPECT_TRUE(withDialog([](frmSendMail* f) {
        EXPECT_EQ(f->windowTitle(), u"メール送信"_s);
        EXPECT_EQ(f->parentWidget(), program::MainWindow);
        // Both trees open with their root node 0 selected.
        EXPECT_EQ(tree::TreeView::key(f->contentTree->selectedNode()), u"0"_s);
        EXPECT_EQ(tree::TreeView::key(f->accountTree->selectedNode()), u"0"_s);
        // A content node's caption carries its parts in brackets.
        EXPECT_EQ(tree::TreeView::text(f->contentTree->node(u"2"_s)), u"春[テキスト]"_s);
        EXPECT_EQ(tree::TreeView::text(f->accountTree->node(u"2"_s)), u"メイン"_s);
        ASSERT_EQ(f->selectModeCombo->count(), 3);
        EXPECT_EQ(f->selectModeCombo->itemText(1), u"抽出データ（マーク以外）"_s);
        EXPECT_EQ(f->selectModeCombo->currentIndex(), 0);
        // The sample fields have one mail field, MAIL1, and it starts unselected.
        ASSERT_EQ(f->mailFieldCombo->count(), 1);
        EXPECT_EQ(f->mailFieldCombo->currentIndex(), -1);
        EXPECT_EQ(f->MailFieldIds[0], u"MAIL1"_s);
        EXPECT_TRUE(f->subjectEdit->text().isEmpty());
        EXPECT_TRUE(f->contentLabel->text().isEmpty());
        EXPECT_EQ(f->accountList->count(), 0);
        f->button(u"cancel"_s)->trigger();
    }));
    EXPECT_TRUE(messages.texts().isEmpty());
}

// A content name of usual length shows whole in the content tree, in the font its node is drawn with.
TEST_F(SendMailDialogTest, ContentNamesShowWhole) {
    const QString longName = u"二〇二六年度冬季特別ご案内状第一営業部版"_s;
    // Guards the name's length, so the test keeps measuring a 20-character caption.
    ASSERT_EQ(longName.size(), 20);
    {
        db::Connection c(basCommon::MakeConnectString(path));
        // Node 4 points at content 11 as well, so only its caption differs from node 2.
        addFolder(c, 4, 1, longName, 11);
    }
    EXPECT_TRUE(withDialog([&](frmSendMail* f) {
        tree::TreeView* t = f->contentTree;
        for (const QString& key : {u"2"_s, u"4"_s}) {
            tree::Node* n = t->node(key);
            ASSERT_NE(n, nullptr);
            const QRect shown = t->visualItemRect(n);
            // The caption's width in the node's own font. The row must be wide enough for the icon
            // plus this width, and its right end must lie inside the viewport.
            const int text = QFontMetrics(n->font(0)).horizontalAdvance(tree::TreeView::text(n));
            EXPECT_GE(shown.width(), t->iconSize().width() + text) << key.toStdString();
            // and without scrolling sideways
            EXPECT_LE(shown.left() + t->iconSize().width() + text, t->viewport()->width()) << key.toStdString();
        }
        f->button(u"cancel"_s)->trigger();
    }));
}

TEST_F(SendMailDialogTest, ChoosingNodesShowsTheMailContentAndTheAccountDetails) {
    withDialog([](frmSendMail* f) {
        choose(f->contentTree, u"2"_s);
        EXPECT_EQ(f->contentLabel->text(), u"春[テキスト]"_s);
        // Content 12 has only a document, so there is no mail body to show.
        choose(f->contentTree, u"3"_s);  // a document only: no mail body
        EXPECT_TRUE(f->contentLabel->text().isEmpty());
        choose(f->contentTree, u"2"_s);
        // Choosing a folder after a content empties the label again.
        choose(f->contentTree, u"1"_s);
        EXPECT_TRUE(f->contentLabel->text().isEmpty());

        choose(f->accountTree, u"2"_s);
        QStringList lines;
        for (int i = 0; i < f->accountList->count(); ++i) lines << f->accountList->item(i)->text();
        // Name, mail address, two empty office fields, telephone and fax, in that order.
        EXPECT_EQ(lines, (QStringList{u"メイン"_s, u"main@example.jp"_s, u""_s, u""_s, u"03-1111-2222"_s,
                                      u"03-1111-3333"_s}));
        choose(f->accountTree, u"1"_s);
        EXPECT_EQ(f->accountList->count(), 0);
        f->button(u"cancel"_s)->trigger();
    });
}

TEST_F(SendMailDialogTest, ClipboardKeysNeverReachTheTrees) {
    withDialog([](frmSendMail* f) {
        f->show();
        f->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f));
        choose(f->contentTree, u"2"_s);
        f->contentTree->setFocus();
        QApplication::clipboard()->setText(u"clip"_s);
        QTest::keyClick(f->contentTree, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), u"clip"_s);
        // From node 2, Up moves to node 1, so the tree still takes its other keys.
        QTest::keyClick(f->contentTree, Qt::Key_Up);  // other keys still move
        EXPECT_EQ(tree::TreeView::key(f->contentTree->currentItem()), u"1"_s);

        f->subjectEdit->setText(u"件名"_s);
        f->subjectEdit->selectAll();
        f->subjectEdit->setFocus();
        QTest::keyClick(f->subjectEdit, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), u"件名"_s);  // the subject is no tree
        f->button(u"cancel"_s)->trigger();
    });
}

// Each check of "送信" and "ﾌﾟﾚﾋﾞｭｰ": what is chosen, the message, whether the window closes and
// whether a job started.
TEST_F(SendMailDialogTest, TheKeyboardAloneReachesAndPressesSend) {
    const bool closed = withDialog([](frmSendMail* f) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(f));
        // The tree has the focus when the dialog opens.
        EXPECT_EQ(QApplication::focusWidget(), f->contentTree);  // the opening focus is where it was
        QList<QWidget*> buttons;
        for (const QString& key : {u"preview"_s, u"send"_s, u"cancel"_s})
            buttons << f->toolBar->widgetForAction(f->button(key));
        // The tab round from the tree must end with preview, send and cancel, after every other
        // control.
        const QList<QWidget*> round = formstesting::tabRound(f->contentTree);
        ASSERT_GE(round.size(), 3);
        EXPECT_EQ(round.mid(round.size() - 3), buttons);  // after the other controls
        chooseAll(f);
        buttons.at(1)->setFocus(Qt::TabFocusReason);
        // Return on the focused send button triggers the send; withDialog's true expects its
        // preparation window.
        QTest::keyClick(buttons.at(1), Qt::Key_Return);
    }, true);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(runs.size(), 1);
}

TEST_F(SendMailDialogTest, EveryCheckOfTheCommands) {
    struct Case {
        const char* name;
        QString folder;  // main window tree node ("" = root)
        std::function<void(frmSendMail*)> change;
        QString command;
        QString message;  // "" = none
        bool closes;
        bool starts;
    };
    // Each case names a change to the full choice, the command, the expected message, and whether
    // the dialog closes and a job starts. An empty selection is reported before missing details,
    // even with the subject cleared. A preview never closes the dialog.
    const Case cases[] = {
        {"all chosen", u""_s, [](frmSendMail*) {}, u"send"_s, u""_s, true, true},
        {"empty subject", u""_s, [](frmSendMail* f) { f->subjectEdit->clear(); }, u"send"_s,
         u"必要な情報が選択されていません"_s, false, false},
        {"a blank subject counts", u""_s, [](frmSendMail* f) { f->subjectEdit->setText(u" "_s); }, u"send"_s, u""_s,
         true, true},
        {"content root", u""_s, [](frmSendMail* f) { choose(f->contentTree, u"0"_s); }, u"send"_s,
         u"必要な情報が選択されていません"_s, false, false},
        {"content folder", u""_s, [](frmSendMail* f) { choose(f->contentTree, u"1"_s); }, u"send"_s,
         u"必要な情報が選択されていません"_s, false, false},
        {"account folder", u""_s, [](frmSendMail* f) { choose(f->accountTree, u"1"_s); }, u"send"_s,
         u"必要な情報が選択されていません"_s, false, false},
        {"no mail field", u""_s, [](frmSendMail* f) { f->mailFieldCombo->setCurrentIndex(-1); }, u"send"_s,
         u"必要な情報が選択されていません"_s, false, false},
        {"document-only content still sends", u""_s, [](frmSendMail* f) { choose(f->contentTree, u"3"_s); },
         u"send"_s, u""_s, true, true},
        {"empty selection comes first", u"2"_s, [](frmSendMail* f) { f->subjectEdit->clear(); }, u"send"_s,
         u"対象レコードが存在しません"_s, true, false},
        {"marked only, none marked", u""_s,
         [](frmSendMail* f) {
             program::AddrConn->execute(u"UPDATE ADDRESS_INFO SET MARK = FALSE"_s);
             f->selectModeCombo->setCurrentIndex(2);
         },
         u"send"_s, u"対象レコードが存在しません"_s, true, false},
        {"preview without content", u""_s, [](frmSendMail* f) { choose(f->contentTree, u"1"_s); }, u"preview"_s,
         u"必要な情報が選択されていません"_s, false, false},
        {"preview without account", u""_s, [](frmSendMail* f) { choose(f->accountTree, u"0"_s); }, u"preview"_s,
         u"必要な情報が選択されていません"_s, false, false},
        {"preview tests no subject", u""_s, [](frmSendMail* f) { f->subjectEdit->clear(); }, u"preview"_s, u""_s,
         false, false},
        {"preview of an empty selection", u"2"_s, [](frmSendMail*) {}, u"preview"_s, u"対象レコードが存在しません"_s,
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with only address 1 (山田) marked, since one case clears every mark.
        program::AddrConn->execute(u"UPDATE ADDRESS_INFO SET MARK = (ADDRESS_NO = 1)"_s);
        // Folder "2" of the main window is condition set 8, which no address matches. An empty
        // folder stands for the root.
        window->NodeClick(window->tvTreeView->node(c.folder.isEmpty() ? u"0"_s : c.folder));
        messages.clear();
        runs.clear();
        const bool closed = withDialog([&](frmSendMail* f) {
            chooseAll(f);
            c.change(f);
            f->button(c.command)->trigger();
        }, c.starts);
        EXPECT_EQ(closed, c.closes);
        EXPECT_EQ(messages.texts(), c.message.isEmpty() ? QStringList{} : QStringList{c.message});
        EXPECT_EQ(runs.size(), c.starts ? 1 : 0);
    }
}

TEST_F(SendMailDialogTest, ASendMakesTheJobForTheChosenFolderAndMarkMode) {
    // Mode 1 then leaves only 山本, address 3.
    window->NodeClick(window->tvTreeView->node(u"1"_s));  // NAME1 contains 山: 山田 (marked) and 山本
    EXPECT_TRUE(withDialog([](frmSendMail* f) {
        chooseAll(f);
        f->subjectEdit->setText(u"  秋のご案内 "_s);
        f->selectModeCombo->setCurrentIndex(1);  // only unmarked
        f->button(u"send"_s)->trigger();
    }, true));
    EXPECT_TRUE(messages.texts().isEmpty());
    ASSERT_EQ(runs, QStringList{u"M:1"_s});
    // The subject is stored with its spaces. ALL_COUNT is 1, content 11, USE_CONTENT 0 and account
    // 2.
    EXPECT_EQ(sendboxRow(1), u"M|  秋のご案内 |1|11|0|2"_s);
    EXPECT_EQ(logRows(1), QStringList{u"3|yamamoto@example.jp"_s});
}

// The send takes the addresses the list shows: a book opened again, or another one, lists every address,
// whatever condition set was chosen before.
TEST_F(SendMailDialogTest, AfterABookIsOpenedASendTakesEveryAddress) {
    const QString other = home.filePath(u"other.lmdb"_s);
    // The other book has the same fields and contents as the first.
    testing_books::makeBook(home, u"other.lmdb"_s, fields());
    {
        db::Connection c(basCommon::MakeConnectString(other));
        fillBook(c);
    }
    const struct {
        const char* name;
        std::function<void()> open;
    } cases[] = {
        {"the last book again", [&] { window->menuItem(u"mnuFileBeforeDatabase"_s)->trigger(); }},
        {"another book",
         [&] {
             dialogs.chooseFile(other);
             window->menuItem(u"mnuFileOpenDatabase"_s)->trigger();
         }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Set 7 is chosen before each opening, which must forget it.
        window->NodeClick(window->tvTreeView->node(u"1"_s));  // set 7: 山田 and 山本
        k.open();
        ASSERT_TRUE(bookOpen());
        EXPECT_EQ(window->lvListView->rows(), 3);
        // Each case's send is the first job in its book, so both expect number 1.
        EXPECT_EQ(sendSelection(1), (QStringList{u"1|yamada@example.jp"_s, u"2|kawaguchi@example.jp"_s,
                                                 u"3|yamamoto@example.jp"_s}));
    }
}

// The book also holds a condition set on a field that the address table lacks (folder 3, set 9).
class BrokenSetTest : public SendMailDialogTest {
protected:
    void fillBook(db::Connection& c) override {
        SendMailDialogTest::fillBook(c);
        // GHOST is a field the FIELD table knows but the address table has no column for.
        c.execute(u"INSERT INTO FIELD (FIELD_ID, FIELD_NAME, ATTR, IME, DISP_SEQNO) VALUES ('GHOST', '幽霊', 'T', '0', 99)"_s);
        // Folder 3 of the main window leads to set 9, which tests GHOST.
        c.execute(u"INSERT INTO FOLDER (FOLDER_NO, P_FOLDER_NO, FOLDER_NAME, SELECT_NO) VALUES (3, 0, '壊れた条件', 9)"_s);
        c.execute(u"INSERT INTO SELECT_COND (SELECT_NO, SNO, FIELD_ID, USE_TYPE, S_METHOD, S_VAL) "
                  u"VALUES (9, 1, 'GHOST', 'S', '1', 'x')"_s);
    }
};

// A set that cannot be listed leaves the list as it was, and the send takes what the list shows.
TEST_F(BrokenSetTest, ASetThatCannotBeListedLeavesTheSelectionAsItWas) {
    // Each case picks a node before the broken one and gives the addresses its list showed.
    const struct {
        QString shown;  // the node chosen before
        QStringList to;
    } cases[] = {
        {u"1"_s, {u"1|yamada@example.jp"_s, u"3|yamamoto@example.jp"_s}},
        {u"0"_s, {u"1|yamada@example.jp"_s, u"2|kawaguchi@example.jp"_s, u"3|yamamoto@example.jp"_s}},
    };
    int job = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.shown.toStdString());
        window->NodeClick(window->tvTreeView->node(k.shown));
        const int rows = window->lvListView->rows();
        messages.clear();
        tree::Node* broken = window->tvTreeView->node(u"3"_s);
        window->tvTreeView->selectNode(broken);
        window->NodeClick(broken);
        ASSERT_EQ(messages.texts().size(), 1);
        // Choosing the broken set gives one error message, and the list keeps its earlier row
        // count.
        EXPECT_TRUE(messages.texts().front().startsWith(u"異常な状態が発生しました\n"_s));
        EXPECT_EQ(window->lvListView->rows(), rows);

        messages.clear();
        // Both sends go to the same book, so the job numbers are 1 and then 2.
        EXPECT_EQ(sendSelection(++job), k.to);
    }
}

// The same send run for real: account メイン sends to the capturing SMTP server.
class SendMailRunTest : public SendMailDialogTest {
protected:
    void SetUp() override {
        SendMailDialogTest::SetUp();
        ASSERT_TRUE(smtp.isRunning()) << smtp.startError().toStdString();
        // With no recorded runner, the real sending window runs after the preparation.
        sendingwindows::setRunner({});
        // Account 2 sends through the local server on its own port.
        program::BaseConn->execute(u"UPDATE ACCOUNT SET SENDER = 'ルマロ', SMTP_HOST = '127.0.0.1', SMTP_PORT = ? "
                                   u"WHERE ACCOUNT_NO = 2"_s,
                                   {QString::number(smtp.port())});
        // Content 11 becomes a body that merges each address's name and mail address.
        program::AddrConn->execute(u"UPDATE CONTENT SET TEXT_CONTENT = '{{姓}} 様 <{{メール}}>' WHERE CONTENT_NO = 11"_s);
    }
    // Made when the fixture is made, so it is already running when SetUp checks it.
    mail::testing::MailPeer smtp{mail::testing::MailPeer::Kind::Smtp};
};

TEST_F(SendMailRunTest, ASendMailsTheChosenFolderAndMarkModeMergedToTheServer) {
    struct Case {
        int mode;  // 0 all, 1 only unmarked, 2 only marked
        QStringList to;
    };
    const QList<Case> cases{
        {1, {u"yamamoto@example.jp"_s}},
        {2, {u"yamada@example.jp"_s}},
    };
    int job = 0;
    // The server keeps every message it receives, so expected counts per address across both
    // cases.
    QMap<QString, int> expected;
    for (const Case& k : cases) {
        ++job;
        window->NodeClick(window->tvTreeView->node(u"1"_s));  // NAME1 contains 山: 山田 (marked) and 山本
        EXPECT_TRUE(withDialog([&k](frmSendMail* f) {
            chooseAll(f);
            f->selectModeCombo->setCurrentIndex(k.mode);
            f->button(u"send"_s)->trigger();
        }, true, [this] { letMailRunEnd(dialogs); }));
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'/').toStdString();
        for (const QString& to : k.to) ++expected[to];
        EXPECT_EQ(receivedCounts(smtp), expected) << k.mode;
        // Every recipient of this job has a log row with STATUS '0'.
        EXPECT_EQ(program::AddrConn->scalar(u"SELECT COUNT(*) FROM SENDLOG WHERE SENDBOX_NO = ? AND STATUS = '0'"_s,
                                            {job}).toInt(),
                  k.to.size());
    }
    // Each message is merged for its own address and signed with the account's signature.
    const QByteArray yamamoto = receivedMessage(smtp, u"yamamoto@example.jp"_s);
    // The body is compared in its ISO-2022-JP form.
    EXPECT_TRUE(yamamoto.contains(text::toIso2022Jp(u"山本 様 <yamamoto@example.jp>"_s))) << yamamoto.toStdString();
    EXPECT_TRUE(yamamoto.contains(text::toIso2022Jp(u"署名"_s))) << yamamoto.toStdString();
    EXPECT_TRUE(receivedMessage(smtp, u"yamada@example.jp"_s).contains(text::toIso2022Jp(u"山田 様 <yamada@example.jp>"_s)));
}

// Records each mail-preview call as its four arguments joined with "|".
class RecordingPreview : public MailPreview {
public:
    explicit RecordingPreview(QStringList* calls) : calls_(calls) {}
    void lm_mailview(const QString& ConnStr, const QString& SQL, const QString& Content_No, const QString& Sig) override {
        *calls_ << QStringList{ConnStr, SQL, Content_No, Sig}.join(u'|');
    }

private:
    QStringList* calls_;
};

TEST_F(SendMailDialogTest, APreviewShowsTheChosenContentAndReusesItsPreview) {
    QStringList calls;
    int made = 0;
    // made counts the factory's calls. One call for two previews shows the dialog keeps its
    // preview.
    mailpreview::setFactory([&] {
        ++made;
        return std::make_unique<RecordingPreview>(&calls);
    });
    window->NodeClick(window->tvTreeView->node(u"1"_s));
    // A preview leaves the dialog open, so withDialog returns false.
    EXPECT_FALSE(withDialog([](frmSendMail* f) {
        chooseAll(f);
        f->selectModeCombo->setCurrentIndex(2);
        f->button(u"preview"_s)->trigger();
        f->button(u"preview"_s)->trigger();
    }));
    // The factory is cleared before the checks, so a failed assertion cannot leave it set.
    mailpreview::setFactory({});
    EXPECT_EQ(made, 1);
    // The SQL for set 7 in mode 2 (marked only). The signature is sent with two CR LF pairs before
    // it.
    const QString sql = basCommon::MakeTargetSql(window->db.ConnectionString, 7, 2, 0);
    const QString call = QStringList{window->db.ConnectionString, sql, u"11"_s, u"\r\n\r\n署名"_s}.join(u'|');
    EXPECT_EQ(calls, (QStringList{call, call}));
    EXPECT_TRUE(messages.texts().isEmpty());
}

// A book whose mail fields are MAIL2 and MAIL3 only.
class OtherMailFieldsTest : public SendMailDialogTest {
protected:
    // The book's only mail fields are MAIL2 and MAIL3.
    QList<FieldGridRow> fields() const override {
        return {testing_books::textField(u"NAME1"_s, u"姓"_s, 60), testing_books::textField(u"MAIL2"_s, u"携帯"_s, 100),
                testing_books::textField(u"MAIL3"_s, u"予備"_s, 100)};
    }
    // The base fill is not called: one unmarked address, and content 11 under a root-level node 2.
    void fillBook(db::Connection& c) override {
        c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, NAME1, MAIL2, MAIL3) VALUES (1, '山田', 'm2@example.jp', 'm3@example.jp')"_s);
        c.execute(u"INSERT INTO ADDRESS_INFO (ADDRESS_NO, MARK, CREATE_DATE) VALUES (1, FALSE, '2026/12/14')"_s);
        addFolder(c, 2, 0, u"春"_s, 11);
        addContent(c, 11, u"本文"_s, QVariant(), QVariant(), 0);
    }
};

// Index 0 of the mail field combo maps to MAIL2, so the send goes to that address.
TEST_F(OtherMailFieldsTest, TheFirstItemSendsToMail2) {
    EXPECT_TRUE(withDialog([](frmSendMail* f) {
        EXPECT_EQ(f->mailFieldCombo->count(), 2);
        EXPECT_EQ(f->mailFieldCombo->itemText(0), u"携帯"_s);
        EXPECT_EQ(f->MailFieldIds[0], u"MAIL2"_s);
        EXPECT_EQ(f->MailFieldIds[1], u"MAIL3"_s);
        chooseAll(f);
        f->button(u"send"_s)->trigger();
    }, true));
    ASSERT_EQ(runs, QStringList{u"M:1"_s});
    EXPECT_EQ(logRows(1), QStringList{u"1|m2@example.jp"_s});
}

}  // namespace
