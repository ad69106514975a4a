/*
 * Drives the account window through ShowAccount and scripts it from inside its modal run. browse
 * and then each register a handler for the next modal dialog; the handler casts the dialog to the
 * expected type and runs the script. The static helpers find nodes by key, click them, trigger
 * toolbar actions by key, and render the buttons' enabled state and the tree's shape as strings to
 * compare.
 */
#pragma once

#include "lm_accountdlg/AccountAdd.h"
#include "lm_accountdlg/AccountBrowse.h"
#include "lm_accountdlg/FolderAdd.h"
#include "lm_accountdlg/lm_accountdlg.h"
#include "lm_accountdlg/tests/AccountFixture.h"

#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using accountdlg::AccountAdd;
using accountdlg::AccountBrowse;
using accountdlg::FolderAdd;
using accountdlg::Sign;

// The tree window opened through ShowAccount, as the main window opens it, driven by a script.
class WindowTest : public AccountTest {
protected:
    // The handler is registered first because showAccountForm does not return until the window
    // closes.
    void browse(const std::function<void(AccountBrowse&)>& script) {
        dialogs.onModal([script](QDialog* d) {
            auto* b = qobject_cast<AccountBrowse*>(d);
            // ASSERT_NE returns only from the handler, so a dialog of the wrong type fails the
            // test without running the script.
            ASSERT_NE(b, nullptr);
            script(*b);
        });
        ShowAccount account;
        QString connStr = base;
        account.showAccountForm(connStr);
    }
    // Drives the next dialog the window opens.
    template <typename Dialog>
    void then(const std::function<void(Dialog&)>& script) {
        dialogs.onModal([script](QDialog* d) {
            auto* dialog = qobject_cast<Dialog*>(d);
            ASSERT_NE(dialog, nullptr);
            script(*dialog);
        });
    }
    // Node keys are the account numbers as decimal text, 0 being the root.
    static tree::Node* node(AccountBrowse& b, int key) { return b.accountTree->node(QString::number(key)); }
    static void click(AccountBrowse& b, int key) {
        tree::Node* n = node(b, key);
        ASSERT_NE(n, nullptr);
        // Scrolling first puts the item inside the viewport, so the click at the centre of its
        // rect lands on it.
        b.accountTree->scrollToItem(n);
        QTest::mouseClick(b.accountTree->viewport(), Qt::LeftButton, Qt::NoModifier, b.accountTree->visualItemRect(n).center());
    }
    static void press(AccountBrowse& b, const QString& key) { b.button(key)->trigger(); }
    // "1" for each enabled button of addf updatef delf add update copy del close.
    static QString enabled(AccountBrowse& b) {
        // For example, 10010001 means addf, add and close are on.
        QString s;
        for (const QString& key : {u"addf"_s, u"updatef"_s, u"delf"_s, u"add"_s, u"update"_s, u"copy"_s, u"del"_s, u"close"_s})
            s += b.button(key)->isEnabled() ? u'1' : u'0';
        return s;
    }
    // The tree as "key:text" with children in brackets.
    static QString shape(AccountBrowse& b, tree::Node* n = nullptr) {
        tree::TreeView* t = b.accountTree;
        QStringList parts;
        // A null n stands for the tree's top level, where the root sits.
        const int count = n ? n->childCount() : t->topLevelItemCount();
        for (int i = 0; i < count; ++i) {
            tree::Node* k = n ? n->child(i) : t->topLevelItem(i);
            QString s = tree::TreeView::key(k) + u':' + tree::TreeView::text(k);
            if (k->childCount()) s += u'[' + shape(b, k) + u']';
            parts << s;
        }
        return parts.join(u' ');
    }
};
