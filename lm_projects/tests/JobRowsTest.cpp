/*
 * Checks the job grid that the navigator fills from PRJ_DETAIL for the chosen node, and editing of
 * the grid's subject cell. Also covers deleting folders and projects, and the checks a send
 * command makes before going on. JobRowsTest adds two helpers: project seeds the four mail rows
 * and leaves items Null unless given, and typeSubject drives the grid's F2 editor as a user would.
 * Each test seeds rows first, then opens the navigator through navigate and closes it with reject.
 */
#include "lm_projects/tests/ProjectFixture.h"

#include <QLineEdit>

namespace {

class JobRowsTest : public ProjectsTest {
public:
    // A project with the four mail rows, items as given (Null numbers where none is chosen).
    int project(int parent, const QString& name, const QVariant& account = {}, const QString& subject = {},
                const QVariant& content = {}, const QVariant& target = {}) {
        const int p = addRow(parent, u"P"_s, name);
        // The account name is written only when an account number is given, so a Null number
        // leaves both the text and the number empty.
        addJobRow(p, 1, u"メール"_s, u"発信者"_s, account.isValid() ? u"本社"_s : QVariant(), account);
        // An empty subject string is stored as Null rather than as an empty text.
        addJobRow(p, 2, u"メール"_s, u"サブジェクト"_s, subject.isEmpty() ? QVariant() : QVariant(subject));
        addJobRow(p, 3, u"メール"_s, u"コンテンツ"_s, content.isValid() ? u"案内[テキスト]"_s : QVariant(), content);
        // A target of 0 is a valid QVariant, so it counts as chosen and also writes the target
        // text.
        addJobRow(p, 4, u"メール"_s, u"送付先"_s, target.isValid() ? u"全てのデータ"_s : QVariant(), target);
        return p;
    }
    // Types text into the subject cell of the grid's row and commits it with Enter.
    static void typeSubject(Prj_Nav& nav, int row, const QString& text) {
        // The ASSERTs below return from this helper only, so a caller's later checks still run and
        // fail on their own.
        nav.jobGrid->setCurrentCell(row, Prj_Nav::ColNaiyou);
        QTest::keyClick(nav.jobGrid, Qt::Key_F2);
        ASSERT_NE(nav.jobGrid->editWindow(), nullptr);
        auto* edit = qobject_cast<QLineEdit*>(nav.jobGrid->editWindow());
        ASSERT_NE(edit, nullptr);
        edit->setText(text);
        QTest::keyClick(nav.jobGrid->editWindow(), Qt::Key_Return);
        QCoreApplication::processEvents();  // Enter commits from the event loop
    }
};

// Row 0 shows the account text, with number 3 kept in the hidden ColNaiyouNo column. Only the
// subject cell of row 1 opens an editor. What is typed there is saved to PRJ_DETAIL as typed,
// quote and %2 included.
TEST_F(JobRowsTest, TheGridShowsTheProjectsRowsAndOnlyTheSubjectIsTyped) {
    const int p = project(0, u"p"_s, 3);
    navigate([&](Prj_Nav& nav) {
        click(nav, p);
        EXPECT_EQ(grid(nav), u"メール発信者=本社|メールサブジェクト=|メールコンテンツ=|メール送付先="_s);
        // These four columns are hidden, yet they still hold values, as the ColNaiyouNo check
        // below shows.
        for (int col : {Prj_Nav::ColProject, Prj_Nav::ColSyoriNo, Prj_Nav::ColBlank, Prj_Nav::ColNaiyouNo})
            EXPECT_TRUE(nav.jobGrid->colHidden(col)) << col;
        EXPECT_EQ(nav.jobGrid->colWidth(Prj_Nav::ColSyori), 855);
        EXPECT_EQ(nav.jobGrid->colWidth(Prj_Nav::ColSyurui), 1335);
        EXPECT_EQ(nav.jobGrid->colWidth(Prj_Nav::ColNaiyou), 3105);
        EXPECT_EQ(nav.jobGrid->textMatrix(0, Prj_Nav::ColNaiyouNo), u"3"_s);

        // Another cell opens no editor.
        for (const auto& [row, col] : {std::pair{0, int(Prj_Nav::ColNaiyou)}, std::pair{1, int(Prj_Nav::ColSyurui)}}) {
            nav.jobGrid->setCurrentCell(row, col);
            QTest::keyClick(nav.jobGrid, Qt::Key_F2);
            EXPECT_EQ(nav.jobGrid->editWindow(), nullptr) << row << ',' << col;
        }
        typeSubject(nav, 1, u"ご案内 '%2'"_s);
        EXPECT_EQ(jobs(p), u"1メール発信者=本社/3 2メールサブジェクト=ご案内 '%2'/ 3メールコンテンツ=/ 4メール送付先=/"_s);
        // Kept after the grid is read again.
        click(nav, 0);
        EXPECT_EQ(nav.jobGrid->rows(), 0);
        click(nav, p);
        EXPECT_EQ(nav.jobGrid->textMatrix(1, Prj_Nav::ColNaiyou), u"ご案内 '%2'"_s);

        // A subject longer than the column is refused with a message; the stored one stays.
        typeSubject(nav, 1, QString(101, u'件'));
        EXPECT_EQ(messages.texts(), QStringList{u"サブジェクトは100文字以内で入力してください。"_s});
        EXPECT_EQ(c.scalar(u"SELECT NAIYOU FROM PRJ_DETAIL WHERE PRJ_NO=? AND SYORI_NO=2"_s, {p}).toString(), u"ご案内 '%2'"_s);
        nav.reject();
    });
}

// Deleting folder f asks first, and Cancel leaves all five rows. A second trigger goes ahead and
// removes f together with g, deep and p and their job rows, while keep stays.
TEST_F(JobRowsTest, DeletingAFolderTakesEverythingBelowIt) {
    const int keep = project(0, u"keep"_s);
    const int f = addRow(0, u"F"_s, u"f"_s);
    const int g = addRow(f, u"F"_s, u"g"_s);
    project(g, u"deep"_s);
    project(f, u"p"_s);
    navigate([&](Prj_Nav& nav) {
        click(nav, f);
        // This answer covers the first box only; the next trigger below deletes.
        messages.answer(forms::Answer::Cancel);
        nav.button(3)->trigger();
        EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM PROJECT"_s).toInt(), 5);
        ASSERT_EQ(messages.shown().size(), 1);
        EXPECT_EQ(messages.shown().at(0).text, u"「f」を削除してもよろしいですか。"_s);
        EXPECT_EQ(messages.shown().at(0).buttons, forms::Buttons::OkCancel);
        EXPECT_EQ(messages.shown().at(0).icon, forms::Icon::Information);

        nav.button(3)->trigger();
        EXPECT_EQ(rows(), u"%1<0:P keep"_s.arg(keep));
        // The four rows left are keep's mail rows; those of deep and p went with their projects.
        EXPECT_EQ(detailCount(), 4);
        EXPECT_EQ(shape(nav), u"0:ジョブ[%1:keep]"_s.arg(keep));
        // No node is current after the delete, so every command but close is off.
        EXPECT_EQ(nav.CurrentNode(), nullptr);
        EXPECT_EQ(enabled(nav), u"0000000001"_s);
        nav.reject();
    });
}

// Deleting project b removes it and its job rows, but not the row whose parent is b. The grid then
// shows a's rows, a being the last project left under f. Deleting a next fills the grid from the
// folder's number, which has no rows.
TEST_F(JobRowsTest, DeletingAProjectFillsTheGridFromTheLastSiblingLeft) {
    const int f = addRow(0, u"F"_s, u"f"_s);
    const int a = project(f, u"a"_s, 7);
    const int b = project(f, u"b"_s);
    // Rows under a project (old data) stay in the table when the project goes.
    const int under = addRow(b, u"P"_s, u"under"_s);
    navigate([&](Prj_Nav& nav) {
        click(nav, b);
        nav.button(7)->trigger();
        // The row under keeps P_PRJNO b, which no longer exists, so it drops out of the tree.
        EXPECT_EQ(rows(), u"%1<0:F f %2<%1:P a %3<%4:P under"_s.arg(f).arg(a).arg(under).arg(b));
        EXPECT_EQ(jobs(b), QString());
        EXPECT_EQ(shape(nav), u"0:ジョブ[%1:f[%2:a]]"_s.arg(f).arg(a));
        EXPECT_EQ(nav.jobGrid->textMatrix(0, Prj_Nav::ColNaiyouNo), u"7"_s);  // a's rows
        EXPECT_EQ(enabled(nav), u"0000000001"_s);
        // The last project of a folder: the grid is filled from the folder's number, which has no rows.
        click(nav, a);
        nav.button(7)->trigger();
        EXPECT_EQ(nav.jobGrid->rows(), 0);
        nav.reject();
    });
}

TEST_F(JobRowsTest, ASendCommandNamesTheFirstMissingItemOfItsMode) {
    // Each case fills every mail item before its missing one. This fixes the checking order:
    // account, subject, content, target. An empty subject counts as missing just like a Null
    // number.
    const struct {
        QVariant account;
        const char16_t* subject;
        QVariant content;
        QVariant target;
        const char16_t* message;
    } cases[] = {
        {{}, u"s", 1, 0, u"発信者は必須です。"},
        {3, u"", {}, 0, u"サブジェクトは必須です。"},
        {3, u"s", {}, 0, u"コンテンツは必須です。"},
        {3, u"s", 1, {}, u"送付先または対象データは必須です。"},
    };
    QList<int> projects;
    for (const auto& k : cases)
        projects << project(0, u"p"_s, k.account, QString::fromUtf16(k.subject), k.content, k.target);
    navigate([&](Prj_Nav& nav) {
        for (qsizetype i = 0; i < projects.size(); ++i) {
            // The messages are cleared each round so shown() holds only this project's box.
            messages.clear();
            click(nav, projects.at(i));
            nav.button(9)->trigger();
            EXPECT_EQ(nav.ToolMode, u"9"_s);
            ASSERT_EQ(messages.shown().size(), 1) << i;
            EXPECT_EQ(messages.shown().at(0).text, QString::fromUtf16(cases[i].message));
            EXPECT_EQ(messages.shown().at(0).icon, forms::Icon::Information);
            EXPECT_EQ(dialogs.modalsShown(), 1) << i;  // the navigator alone: no send-type dialog, no job
        }
        nav.reject();
    });
}

}  // namespace
