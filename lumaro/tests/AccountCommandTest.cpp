/*
 * The account menu command is triggered while a modal handler checks the account browser it opens
 * and closes it.
 */
#include "lm_accountdlg/AccountBrowse.h"
#include "lumaro/tests/MainWindowFixture.h"

#include <QAction>

using namespace Qt::StringLiterals;

namespace {

// The account command opens the account tree window on base.mdb, book or no book, and waits for it.
TEST_F(MainWindowTest, TheAccountCommandShowsTheAccountsOfTheBaseDatabase) {
    // The tree check below finds this row under node key "1".
    program::BaseConn->execute(u"INSERT INTO ACCOUNT (P_ACCOUNT_NO, KIND, NAME) VALUES (0, 'A', 'メイン')"_s);
    EXPECT_TRUE(window->menuItem(u"mnuEnvMailAccount"_s)->isEnabled());
    bool shown = false;
    dialogs.onModal([&](QDialog* d) {
        auto* b = qobject_cast<accountdlg::AccountBrowse*>(d);
        ASSERT_NE(b, nullptr);
        shown = true;
        EXPECT_EQ(b->connectionString, window->base.ConnectionString);
        EXPECT_EQ(tree::TreeView::text(b->accountTree->node(u"1"_s)), u"メイン"_s);
        // Closing from inside the handler lets the trigger return.
        b->button(u"close"_s)->trigger();
    });
    window->menuItem(u"mnuEnvMailAccount"_s)->trigger();
    EXPECT_TRUE(shown);
    // Once the command returns, no account browser is left open.
    EXPECT_EQ(accountdlg::AccountBrowse::current(), nullptr);
    EXPECT_TRUE(messages.texts().isEmpty());
}

}  // namespace
