/*
 * Tests the chooser dialog (AccountBrowse) that opens when a job row of the project navigator is
 * double-clicked, and the send-type dialog Cont_Sel. SetUp builds one mail project with its four
 * job rows, accounts in base.mdb, a content library and address folders, including rows with
 * missing parents, an odd kind and overlong names. Each test drives the navigator through
 * navigate, scripts the next modal dialog with then<> before the action that opens it, and reads
 * back the stored PRJ_DETAIL rows through jobs() or direct queries.
 */
#include "lm_projects/tests/ProjectFixture.h"

#include "lm_projects/JobItemChooser.h"
#include "lm_projects/Cont_Sel.h"

#include "platform/forms/testing/EnterProbe.h"
#include "platform/grid/testing/CutCaptions.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QScrollBar>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

using projects::AccountBrowse;
using projects::Cont_Sel;

namespace {

// A project with the four mail rows, a base.mdb with accounts, a content library and address folders.
class ChooserTest : public ProjectsTest {
protected:
    void SetUp() override {
        ProjectsTest::SetUp();
        // A top-level project; its rows 1–4 below match the mail numbers that ProjectStore uses.
        project = addRow(0, u"P"_s, u"p"_s);
        const QStringList items{u"発信者"_s, u"サブジェクト"_s, u"コンテンツ"_s, u"送付先"_s};
        for (int i = 0; i < items.size(); ++i) addJobRow(project, i + 1, u"メール"_s, items.at(i));
        db::Connection b(base);
        // Returns the new ACCOUNT_NO as the table's MAX, so the tests do not depend on how
        // base.mdb numbers its rows.
        const auto account = [&](int parent, const QString& kind, const QString& name) {
            b.execute(u"INSERT INTO ACCOUNT (P_ACCOUNT_NO, KIND, NAME) VALUES (?, ?, ?)"_s, {parent, kind, name});
            return b.scalar(u"SELECT MAX(ACCOUNT_NO) FROM ACCOUNT"_s).toInt();
        };
        accountFolder = account(0, u"F"_s, u"営業"_s);
        // A quote and %2 %4 in the name show that it is stored and shown unchanged, neither
        // quote-stripped nor used as an arg() pattern.
        quoted = account(accountFolder, u"A"_s, u"本'社 %2 %4"_s);
        // Parent 77 is no existing row; the tree is expected to show the account under the root.
        orphanAccount = account(77, u"A"_s, u"迷子"_s);

        // Content 5 has text and HTML parts and content 6 only a document; the chooser's labels
        // are expected to carry these parts in brackets.
        c.execute(u"INSERT INTO CONTENT (CONTENT_NO, TEXT_CONTENT, HTML_CONTENT, CREATE_DATE) VALUES (5, 't', '<p>', '2024/01/01')"_s);
        c.execute(u"INSERT INTO CONTENT (CONTENT_NO, DOC_FILENAME, CREATE_DATE) VALUES (6, 'a.doc', '2024/01/01')"_s);
        c.execute(u"INSERT INTO C_FOLDER VALUES (1, 0, 'F', '案内', 0)"_s);
        c.execute(u"INSERT INTO C_FOLDER VALUES (2, 1, 'C', '春', 5)"_s);
        // 100 characters, the NAIYOU length, so the stored label has to be cut.
        c.execute(u"INSERT INTO C_FOLDER VALUES (3, 1, 'C', ?, 6)"_s, {QString(100, u'長')});
        // Parent 9 does not exist, so this item is expected under the root; kind 'X' below is
        // expected to be left out of the tree altogether.
        c.execute(u"INSERT INTO C_FOLDER VALUES (4, 9, 'C', '迷子', 5)"_s);
        c.execute(u"INSERT INTO C_FOLDER VALUES (5, 0, 'X', '別種', 0)"_s);

        // SELECT_NO 0 marks a folder with no condition set; folder 3 below is its own parent.
        c.execute(u"INSERT INTO FOLDER (FOLDER_NO, P_FOLDER_NO, FOLDER_NAME, SELECT_NO) VALUES (1, 0, 'ただのﾌｫﾙﾀﾞ', 0)"_s);
        c.execute(u"INSERT INTO FOLDER (FOLDER_NO, P_FOLDER_NO, FOLDER_NAME, SELECT_NO) VALUES (2, 1, '東京', 8)"_s);
        c.execute(u"INSERT INTO FOLDER (FOLDER_NO, P_FOLDER_NO, FOLDER_NAME, SELECT_NO) VALUES (3, 3, '自分の下', 9)"_s);
    }

    // Double-clicks the job row (after the project was clicked); script drives the chooser.
    void chooseFor(Prj_Nav& nav, int row, const std::function<void(AccountBrowse&)>& script) {
        // Queued before the double-click because the chooser opens modally inside it.
        then<AccountBrowse>(script);
        nav.jobGrid->selectRow(row);
        nav.jobGrid->dblClick(row, Prj_Nav::ColNaiyou);
        // Lets the refresh timer run so the job grid is read again.
        QCoreApplication::processEvents();  // the refresh timer
    }
    static void clickItem(AccountBrowse& b, const QString& key) {
        tree::Node* n = b.itemTree->node(key);
        ASSERT_NE(n, nullptr) << key.toStdString();
        b.itemTree->scrollToItem(n);
        // On the label's start: a long label's row reaches past the pane.
        const QRect row = b.itemTree->visualItemRect(n);
        // The x is half the row width, but at most 40 px in: a 600 px row is clicked 40 px in, a
        // 50 px row 25 px in.
        QTest::mouseClick(b.itemTree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(row.left() + std::min(row.width() / 2, 40), row.center().y()));
    }
    // Gives "key:text" per node, "*" for the account image, children in brackets and siblings
    // joined by spaces, starting at the top level when n is null.
    static QString treeShape(tree::TreeView* t, tree::Node* n = nullptr) {
        QStringList parts;
        const int count = n ? n->childCount() : t->topLevelItemCount();
        for (int i = 0; i < count; ++i) {
            tree::Node* k = n ? n->child(i) : t->topLevelItem(i);
            QString s = tree::TreeView::key(k) + u':' + tree::TreeView::text(k);
            if (tree::TreeView::image(k) == u"account"_s) s += u'*';
            if (k->childCount()) s += u'[' + treeShape(t, k) + u']';
            parts << s;
        }
        return parts.join(u' ');
    }

    // The job rows once the account is stored in the sender row.
    QString stored() const {
        // In jobs() format: SYORI_NO, mode and item, then NAIYOU/NAIYOU_NO, with only the sender
        // row filled.
        return u"1メール発信者=本'社 %2 %4/"_s + QString::number(quoted) + u" 2メールサブジェクト=/ 3メールコンテンツ=/ 4メール送付先=/"_s;
    }

    int project = 0;
    int accountFolder = 0, quoted = 0, orphanAccount = 0;
};

TEST_F(ChooserTest, AnAccountIsChosenForTheSenderRowAndStoredAsItsNameAndNumber) {
    navigate([&](Prj_Nav& nav) {
        click(nav, project);
        chooseFor(nav, 0, [&](AccountBrowse& b) {
            EXPECT_EQ(b.windowTitle(), u"アカウント一覧"_s);
            // The orphan account sits under the root, and the folder carries no "*".
            EXPECT_EQ(treeShape(b.itemTree), u"0:ｱｶｳﾝﾄ["_s + QString::number(accountFolder) + u":営業["_s + QString::number(quoted) +
                                                 u":本'社 %2 %4*] "_s + QString::number(orphanAccount) + u":迷子*]"_s);
            EXPECT_EQ(b.detailGrid->headerText(1), u"アカウント"_s);
            // A folder is no account.
            clickItem(b, QString::number(accountFolder));
            // A folder is refused with a message, and the dialog stays open.
            b.okButton->click();
            EXPECT_EQ(messages.texts(), QStringList{u"アカウントを選択してください。"_s});
            EXPECT_TRUE(b.isVisible());
            clickItem(b, QString::number(quoted));
            // Clicking the account fills the detail grid, and its name shows unchanged.
            EXPECT_EQ(b.detailGrid->textMatrix(1, 2), u"本'社 %2 %4"_s);
            b.okButton->click();
            EXPECT_FALSE(b.isVisible());
        });
        EXPECT_EQ(jobs(project), stored());
        EXPECT_EQ(nav.jobGrid->textMatrix(0, Prj_Nav::ColNaiyou), u"本'社 %2 %4"_s);  // read again by the timer

        // The next opening starts with no choice: OK alone is refused, nothing is written.
        messages.clear();
        // Row 2 is the content row, so this opening is the content chooser.
        chooseFor(nav, 2, [&](AccountBrowse& b) {
            EXPECT_EQ(b.windowTitle(), u"コンテンツ書庫一覧"_s);
            b.okButton->click();
            EXPECT_EQ(messages.texts(), QStringList{u"コンテンツを選択してください。"_s});
            b.cancelButton->click();
        });
        // Cancel after the refusal leaves every job row as it was.
        EXPECT_EQ(jobs(project), stored());
        nav.reject();
    });
}

TEST_F(ChooserTest, AContentIsStoredWithItsPartsAndALongNameIsCutBeforeThem) {
    navigate([&](Prj_Nav& nav) {
        click(nav, project);
        chooseFor(nav, 2, [&](AccountBrowse& b) {
            // Content 5 is labelled "[テキスト/HTML]" and content 6 "[文書]"; folder 5 of kind 'X' does
            // not appear.
            EXPECT_EQ(treeShape(b.itemTree), u"0:コンテンツ書庫[1:案内[2:春[テキスト/HTML]* 3:%1[文書]*] 4:迷子[テキスト/HTML]*]"_s.arg(QString(100, u'長')));
            clickItem(b, u"2"_s);
            b.okButton->click();
        });
        // NAIYOU is the label with its parts, and NAIYOU_NO is the content number from the
        // C_FOLDER row, 5, not the folder number 2.
        EXPECT_EQ(c.scalar(u"SELECT NAIYOU FROM PRJ_DETAIL WHERE PRJ_NO=? AND SYORI_NO=3"_s, {project}).toString(), u"春[テキスト/HTML]"_s);
        EXPECT_EQ(c.scalar(u"SELECT NAIYOU_NO FROM PRJ_DETAIL WHERE PRJ_NO=? AND SYORI_NO=3"_s, {project}).toInt(), 5);
        chooseFor(nav, 2, [&](AccountBrowse& b) {
            clickItem(b, u"3"_s);
            // The long name shows whole in the tree, which scrolls sideways to it.
            const QFontMetrics metrics(b.itemTree->font());
            const tree::Node* longest = b.itemTree->node(u"3"_s);
            const auto labelEnd = [&] {
                return b.itemTree->visualItemRect(longest).left() + b.itemTree->horizontalScrollBar()->value() +
                       metrics.horizontalAdvance(tree::TreeView::text(longest));
            };
            // The column may widen later, so the test waits up to 2000 ms for it to reach the
            // label's end.
            EXPECT_TRUE(QTest::qWaitFor([&] { return b.itemTree->columnWidth(0) >= labelEnd(); }, 2000));
            EXPECT_GE(b.itemTree->columnWidth(0), labelEnd());
            EXPECT_GT(b.itemTree->horizontalScrollBar()->maximum(), 0);
            // A double-click on the node is OK.
            Q_EMIT b.itemTree->itemDoubleClicked(b.itemTree->node(u"3"_s), 0);
            EXPECT_FALSE(b.isVisible());
        });
        const QString stored = c.scalar(u"SELECT NAIYOU FROM PRJ_DETAIL WHERE PRJ_NO=? AND SYORI_NO=3"_s, {project}).toString();
        // 96 characters plus the 4 of "[文書]" make 100, the NAIYOU length: the name is cut and the
        // parts are kept.
        EXPECT_EQ(stored, QString(96, u'長') + u"[文書]"_s);
        EXPECT_EQ(c.scalar(u"SELECT NAIYOU_NO FROM PRJ_DETAIL WHERE PRJ_NO=? AND SYORI_NO=3"_s, {project}).toInt(), 6);
        nav.reject();
    });
}

TEST_F(ChooserTest, TheRootMeansAllAddressesAndAFolderWithoutAConditionSetIsRefused) {
    navigate([&](Prj_Nav& nav) {
        click(nav, project);
        chooseFor(nav, 3, [&](AccountBrowse& b) {
            EXPECT_EQ(b.windowTitle(), u"抽出条件一覧"_s);
            // Folder 3, its own parent, appears at the top level; folder 1, which has no condition
            // set, carries no "*".
            EXPECT_EQ(treeShape(b.itemTree), u"0:全データ[1:ただのﾌｫﾙﾀﾞ[2:東京*] 3:自分の下*]"_s);
            EXPECT_EQ(b.detailGrid->cols(), 5);
            EXPECT_EQ(b.detailGrid->headerText(4), u"比較値"_s);
            clickItem(b, u"2"_s);
            EXPECT_EQ(grid::testing::cutCaptions(b), QStringList());  // フィールド名, 使用タイプ… whole
            // The item clicked last decides the choice, so a plain folder clicked after folder 2
            // is refused.
            clickItem(b, u"1"_s);  // a plain folder clicked last
            b.okButton->click();
            EXPECT_EQ(messages.texts(), QStringList{u"抽出条件を選択してください。"_s});
            // The root is accepted and stored as "全てのデータ" with number 0.
            clickItem(b, u"0"_s);
            b.okButton->click();
        });
        EXPECT_EQ(c.scalar(u"SELECT NAIYOU FROM PRJ_DETAIL WHERE PRJ_NO=? AND SYORI_NO=4"_s, {project}).toString(), u"全てのデータ"_s);
        EXPECT_EQ(c.scalar(u"SELECT NAIYOU_NO FROM PRJ_DETAIL WHERE PRJ_NO=? AND SYORI_NO=4"_s, {project}).toInt(), 0);
        chooseFor(nav, 3, [&](AccountBrowse& b) {
            // A folder with a condition set is stored under its name with its SELECT_NO, 8.
            clickItem(b, u"2"_s);
            b.okButton->click();
        });
        EXPECT_EQ(jobs(project), u"1メール発信者=/ 2メールサブジェクト=/ 3メールコンテンツ=/ 4メール送付先=東京/8"_s);
        nav.reject();
    });
}

TEST_F(ChooserTest, ACompleteProjectOpensTheSendTypeDialogWithItsContentKind) {
    // All four job rows are filled so that the project counts as complete for the send command.
    c.execute(u"UPDATE PRJ_DETAIL SET NAIYOU='本社', NAIYOU_NO=1 WHERE SYORI_NO=1"_s);
    c.execute(u"UPDATE PRJ_DETAIL SET NAIYOU='件名' WHERE SYORI_NO=2"_s);
    c.execute(u"UPDATE PRJ_DETAIL SET NAIYOU='春[HTML]', NAIYOU_NO=5 WHERE SYORI_NO=3"_s);
    c.execute(u"UPDATE PRJ_DETAIL SET NAIYOU='全てのデータ', NAIYOU_NO=0 WHERE SYORI_NO=4"_s);
    navigate([&](Prj_Nav& nav) {
        click(nav, project);
        bool shown = false;
        then<Cont_Sel>([&](Cont_Sel& d) {
            shown = true;
            // Only the second content option is enabled, and it is checked, in line with the
            // "[HTML]" label.
            const QList<bool> enabled{d.contentOptions[0]->isEnabledTo(d.contentFrame), d.contentOptions[1]->isEnabledTo(d.contentFrame),
                                      d.contentOptions[2]->isEnabledTo(d.contentFrame)};
            EXPECT_EQ(enabled, (QList<bool>{false, true, false}));
            EXPECT_TRUE(d.contentOptions[1]->isChecked());
            EXPECT_EQ(d.sendTypeCombo->count(), 1);  // MAIL1 of the sample book
            d.okButton->click();
        });
        // Button 9 is the send command.
        nav.button(9)->trigger();
        EXPECT_TRUE(shown);
        // The book has no address to send to.
        EXPECT_EQ(messages.texts(), QStringList{u"対象レコードが存在しません"_s});
        // The dialog's choices stay in Cont_Sel's state after OK, even though there is no record
        // to send to.
        EXPECT_EQ(Cont_Sel::state().ChosenAddressType, u"MAIL1"_s);
        EXPECT_EQ(Cont_Sel::state().ChosenContentKind, 1);
        nav.reject();
    });
}

// Enter where the focus lands on opening each dialog of the navigator: OK is the default of each, and
// the send-type dialog's OK only where the user sends.
TEST_F(ChooserTest, EnterOnOpeningEachDialogOfTheNavigatorPressesNothingButOk) {
    // The same complete project, so that the send command reaches Cont_Sel.
    c.execute(u"UPDATE PRJ_DETAIL SET NAIYOU='本社', NAIYOU_NO=1 WHERE SYORI_NO=1"_s);
    c.execute(u"UPDATE PRJ_DETAIL SET NAIYOU='件名' WHERE SYORI_NO=2"_s);
    c.execute(u"UPDATE PRJ_DETAIL SET NAIYOU='春[HTML]', NAIYOU_NO=5 WHERE SYORI_NO=3"_s);
    c.execute(u"UPDATE PRJ_DETAIL SET NAIYOU='全てのデータ', NAIYOU_NO=0 WHERE SYORI_NO=4"_s);
    QMap<QString, formstesting::EnterSeen> seen;
    // Records where Enter lands, then rejects the dialog so that it writes nothing.
    const auto see = [&](QDialog* d) {
        seen[d->objectName()] = formstesting::enterSeen(d);
        d->reject();
    };
    navigate([&](Prj_Nav& nav) {
        click(nav, 0);
        // With the root chosen, only folder and project creation apply.
        for (const int command : {1, 5}) {  // folder, project
            dialogs.onModal(see);
            nav.button(command)->trigger();
        }
        click(nav, project);
        dialogs.onModal(see);
        nav.jobGrid->selectRow(0);
        // The sender row's double-click opens AccountBrowse.
        nav.jobGrid->dblClick(0, Prj_Nav::ColNaiyou);
        QCoreApplication::processEvents();
        dialogs.onModal(see);
        nav.button(9)->trigger();
        nav.reject();
    });
    // Each dialog is expected to have Enter press its okButton.
    const formstesting::EnterRow rows[] = {
        {u"Add_Folder"_s, u"okButton"_s, u"okButton"_s},
        {u"Add_Prj"_s, u"okButton"_s, u"okButton"_s},
        {u"AccountBrowse"_s, u"okButton"_s, u"okButton"_s},
        {u"Cont_Sel"_s, u"okButton"_s, u"okButton"_s},
    };
    // A dialog that never opened falls back to the map's default value.
    for (const formstesting::EnterRow& row : rows) formstesting::expectEnter(seen.value(row.window), row);
}

}  // namespace
