#pragma once

#include "addressbook/testing/BookFixture.h"
#include "lm_substedit/lm_substedit.h"
#include "substitution/testing/ReplaceRows.h"
#include "lm_substedit/replaceForm.h"
#include "platform/db/Connection.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "platform/tree/TreeView.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

// A book with the sample fields (its substitution tables written raw where a test needs rows), and the
// list opened through replaceClass with every box and modal window scripted.
class ListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qputenv("LUMARO_HOME", dir.filePath(u"home"_s).toLocal8Bit());
        book = testing_books::makeBook(dir, u"r.lmdb"_s);
        c = db::Connection(book);
    }
    void TearDown() override {
        c.close();
        qunsetenv("LUMARO_HOME");
    }

    // Opens the list on the book and runs script on it while it is shown.
    void withList(const std::function<void(replaceForm&)>& script) {
        bool shown = false;
        dialogs.onModal([&](QDialog* d) {
            auto* w = qobject_cast<replaceForm*>(d);
            ASSERT_NE(w, nullptr);
            shown = true;
            script(*w);
        });
        replaceClass klass;
        klass.CONNECT_STRING = book;
        EXPECT_FALSE(klass.replace_show().isValid());
        EXPECT_TRUE(shown);
    }
    // The folder dialog's next use: the name typed, then OK (or cancel).
    void folderDialog(const QString& name, bool ok = true, QString* shownName = nullptr,
                      QString* caption = nullptr) {
        dialogs.onModal([=](QDialog* d) {
            auto* edit = d->findChild<QLineEdit*>(u"nameEdit"_s);
            if (shownName) *shownName = edit->text();
            if (caption) *caption = d->windowTitle();
            edit->setText(name);
            d->findChild<QPushButton*>(ok ? u"okButton"_s : u"cancelButton"_s)->click();
        });
    }

    static void click(replaceForm& w, const QString& key) {
        tree::Node* n = w.definitionTree->node(key);
        ASSERT_NE(n, nullptr) << key.toStdString();
        w.definitionTree->scrollToItem(n);
        QTest::mouseClick(w.definitionTree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          w.definitionTree->visualItemRect(n).center());
    }
    static void press(replaceForm& w, const QString& key) { w.button(key)->trigger(); }
    // "1" for each enabled button of addf updatef delf add update copy del close.
    static QString enabled(const replaceForm& w) {
        QString s;
        for (const QString& key :
             {u"addf"_s, u"updatef"_s, u"delf"_s, u"add"_s, u"update"_s, u"copy"_s, u"del"_s, u"close"_s})
            s += w.button(key)->isEnabled() ? u'1' : u'0';
        return s;
    }
    // The tree as "key:caption(value)" with children in brackets.
    static QString shape(const replaceForm& w, tree::Node* n = nullptr) {
        QStringList parts;
        const int count = n ? n->childCount() : w.definitionTree->topLevelItemCount();
        for (int i = 0; i < count; ++i) {
            tree::Node* k = n ? n->child(i) : w.definitionTree->topLevelItem(i);
            QString s = tree::TreeView::key(k) + u':' + tree::TreeView::text(k) + u'(' +
                        tree::TreeView::value(k) + u')';
            if (k->childCount()) s += u'[' + shape(w, k) + u']';
            parts << s;
        }
        return parts.join(u' ');
    }

    QTemporaryDir dir;
    QString book;
    db::Connection c;
    ReplaceRows tables{c};
    forms::ScriptedMessages messages;
    forms::ScriptedDialogs dialogs;
};
