#include "lm_projects/tests/ProjectFixture.h"

#include "lm_projects/Add_Folder.h"
#include "lm_projects/Add_Prj.h"
#include "platform/tree/testing/MouseDrag.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using projects::Add_Folder;
using projects::Add_Prj;

namespace {

// The commands act on the node the tree shows as chosen, whatever chose it last.
class CurrentNodeTest : public ProjectsTest {
public:
    // A project with the twelve job rows of its three modes.
    int project(int parent, const QString& name) {
        const int p = addRow(parent, u"P"_s, name);
        int syoriNo = 1;
        for (const QString& mode : {u"メール"_s, u"FAX"_s, u"印刷"_s})
            for (const QString& item : {u"発信者"_s, u"サブジェクト"_s, u"コンテンツ"_s, u"送付先"_s})
                addJobRow(p, syoriNo++, mode, item);
        return p;
    }
    int jobCount(int p) { return c.scalar(u"SELECT COUNT(*) FROM PRJ_DETAIL WHERE PRJ_NO=?"_s, {p}).toInt(); }
    static void drag(Prj_Nav& nav, int from, int to) {
        treetesting::dragWithMouse(nav.projectTree, node(nav, from), node(nav, to));
    }
    // The node the tree draws as chosen, by key ("" for none).
    static QString chosen(Prj_Nav& nav) { return tree::TreeView::key(nav.projectTree->selectedNode()); }
    void deleteWith(Prj_Nav& nav, int button) {
        messages.clear();
        nav.button(button)->trigger();
    }
};

TEST_F(CurrentNodeTest, AfterADragTheCommandsActOnTheDraggedNodeAndTheQuestionNamesIt) {
    const int f = addRow(0, u"F"_s, u"支店"_s);
    const int g = addRow(0, u"F"_s, u"本店"_s);
    const int q = project(0, u"案内"_s);
    navigate([&](Prj_Nav& nav) {
        click(nav, q);
        EXPECT_EQ(enabled(nav), u"0000111111"_s);
        drag(nav, g, f);
        EXPECT_EQ(rows(), u"%1<0:F 支店 %2<%1:F 本店 %3<0:P 案内"_s.arg(f).arg(g).arg(q));
        // The dragged folder is chosen: the folder commands are on, the project ones off, the grid empty.
        EXPECT_EQ(chosen(nav), QString::number(g));
        EXPECT_EQ(nav.NodeKey(), QString::number(g));
        EXPECT_EQ(enabled(nav), u"1111000001"_s);
        EXPECT_EQ(nav.jobGrid->rows(), 0);

        deleteWith(nav, 7);  // the project's 削除 is off: nothing happens
        EXPECT_TRUE(messages.texts().isEmpty());
        messages.answer(forms::Answer::Cancel);
        deleteWith(nav, 3);
        EXPECT_EQ(messages.texts(), QStringList{u"「本店」を削除してもよろしいですか。"_s});
        EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM PROJECT"_s).toInt(), 3);
        deleteWith(nav, 3);
        EXPECT_EQ(messages.texts(), QStringList{u"「本店」を削除してもよろしいですか。"_s});
        EXPECT_EQ(rows(), u"%1<0:F 支店 %3<0:P 案内"_s.arg(f).arg(q));
        EXPECT_EQ(jobCount(q), 12);
        // Nothing is chosen after a delete, and every command is off.
        EXPECT_EQ(chosen(nav), QString());
        EXPECT_EQ(nav.CurrentNode(), nullptr);
        EXPECT_EQ(enabled(nav), u"0000000001"_s);

        // A project dragged while a folder was clicked: its own 削除 takes it and names it.
        click(nav, f);
        drag(nav, q, f);
        EXPECT_EQ(chosen(nav), QString::number(q));
        EXPECT_EQ(enabled(nav), u"0000111111"_s);
        EXPECT_EQ(nav.jobGrid->rows(), 12);
        deleteWith(nav, 7);
        EXPECT_EQ(messages.texts(), QStringList{u"「案内」を削除してもよろしいですか。"_s});
        EXPECT_EQ(rows(), u"%1<0:F 支店"_s.arg(f));
        EXPECT_EQ(jobCount(q), 0);
        nav.reject();
    });
}

TEST_F(CurrentNodeTest, EachCommandActsOnTheNodeChosenByTheStepBeforeIt) {
    // step: what chooses a node; then the command, and where its effect must land.
    const int f = addRow(0, u"F"_s, u"f"_s);
    const int g = addRow(0, u"F"_s, u"g"_s);
    const int p = project(g, u"p"_s);
    navigate([&](Prj_Nav& nav) {
        const auto newFolder = [&](const QString& name) {
            then<Add_Folder>([name](Add_Folder& d) {
                d.nameEdit->setText(name);
                d.okButton->click();
            });
            nav.button(1)->trigger();
        };
        const auto newProject = [&](const QString& name) {
            then<Add_Prj>([name](Add_Prj& d) {
                d.nameEdit->setText(name);
                d.okButton->click();
            });
            nav.button(5)->trigger();
        };
        const int n = p + 1;  // the numbers the dialogs draw, in turn

        // A folder made under the root, then 作成: the project lands in the new folder.
        click(nav, 0);
        newFolder(u"新"_s);
        EXPECT_EQ(chosen(nav), QString::number(n));
        EXPECT_EQ(enabled(nav), u"1111000001"_s);
        newProject(u"中"_s);
        EXPECT_EQ(c.scalar(u"SELECT P_PRJNO FROM PROJECT WHERE PRJ_NO=?"_s, {n + 1}).toInt(), n);

        // The project made is chosen: 修正 opens on it and renames it; its grid is shown.
        EXPECT_EQ(chosen(nav), QString::number(n + 1));
        EXPECT_EQ(enabled(nav), u"0000111111"_s);
        EXPECT_EQ(nav.jobGrid->rows(), 12);
        then<Add_Prj>([](Add_Prj& d) {
            EXPECT_EQ(d.nameEdit->text(), u"中"_s);
            d.nameEdit->setText(u"中2"_s);
            d.okButton->click();
        });
        nav.button(6)->trigger();
        EXPECT_EQ(tree::TreeView::text(node(nav, n + 1)), u"中2"_s);

        // A folder dragged, then 追加 and 修正: under and of the dragged folder.
        click(nav, p);
        drag(nav, f, g);
        newFolder(u"下"_s);
        EXPECT_EQ(c.scalar(u"SELECT P_PRJNO FROM PROJECT WHERE PRJ_NO=?"_s, {n + 2}).toInt(), f);
        click(nav, p);
        drag(nav, f, 0);
        then<Add_Folder>([](Add_Folder& d) {
            EXPECT_EQ(d.nameEdit->text(), u"f"_s);
            d.nameEdit->setText(u"f2"_s);
            d.okButton->click();
        });
        nav.button(2)->trigger();
        EXPECT_EQ(rows(), u"%1<0:F f2 %2<0:F g %3<%2:P p %4<0:F 新 %5<%4:P 中2 %6<%1:F 下"_s.arg(f).arg(g).arg(p).arg(n).arg(n + 1).arg(n + 2));

        // A project dragged, then a send command: the dragged project's rows are checked.
        click(nav, n + 1);
        drag(nav, p, 0);
        EXPECT_EQ(nav.jobGrid->textMatrix(0, Prj_Nav::ColProject), QString::number(p));
        messages.clear();
        nav.button(9)->trigger();
        EXPECT_EQ(messages.texts(), QStringList{u"発信者は必須です。"_s});

        // ｷｬﾝｾﾙ on 作成 leaves the chosen node and its grid as they were.
        then<Add_Prj>([](Add_Prj& d) { d.cancelButton->click(); });
        nav.button(5)->trigger();
        EXPECT_EQ(chosen(nav), QString::number(p));
        EXPECT_EQ(nav.jobGrid->textMatrix(0, Prj_Nav::ColProject), QString::number(p));
        nav.reject();
    });
}

}  // namespace
