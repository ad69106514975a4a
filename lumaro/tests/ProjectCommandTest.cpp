/*
 * Checks the main window's project command. With no book open it is disabled and carries its
 * label. With a book holding one project row it opens a Prj_Nav window that lists that project
 * under its number. The script presses the navigator's button 13; afterwards no navigator is
 * current and no message box was shown.
 */
#include "addressbook/basCommon.h"
#include "lm_projects/Prj_Nav.h"
#include "lumaro/tests/MainWindowFixture.h"
#include "platform/tree/TreeView.h"

#include <QAction>

using namespace Qt::StringLiterals;

namespace {

// The project command opens the navigator on the open book and waits for it; without a book it is off.
TEST_F(MainWindowTest, TheProjectCommandShowsTheProjectsOfTheOpenBook) {
    EXPECT_FALSE(window->menuItem(u"mnuToolProject"_s)->isEnabled());
    EXPECT_EQ(window->menuItem(u"mnuToolProject"_s)->text(), u"送信ジョブ管理(&J)..."_s);
    const QString path = makeBook(u"projects.lmdb"_s);
    {
        db::Connection c(basCommon::MakeConnectString(path));
        c.execute(u"INSERT INTO PROJECT(PRJ_NO,P_PRJNO,NAME,KIND) VALUES(1,0,'月例','P')"_s);
    }
    window->OpenDatabase(path);
    ASSERT_TRUE(window->menuItem(u"mnuToolProject"_s)->isEnabled());
    bool shown = false;
    dialogs.onModal([&](QDialog* d) {
        auto* nav = qobject_cast<projects::Prj_Nav*>(d);
        ASSERT_NE(nav, nullptr);
        shown = true;
        EXPECT_EQ(tree::TreeView::text(nav->projectTree->node(u"1"_s)), u"月例"_s);
        nav->button(13)->trigger();
    });
    window->menuItem(u"mnuToolProject"_s)->trigger();
    EXPECT_TRUE(shown);
    // No navigator is left current once the command returns.
    EXPECT_EQ(projects::Prj_Nav::current(), nullptr);
    EXPECT_TRUE(messages.texts().isEmpty());
}

}  // namespace
