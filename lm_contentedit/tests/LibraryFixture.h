/*
 * Fixture base that opens the content library through contentsClass over a caller window, the same
 * way the main window opens it, and then drives the library by clicking tree items and triggering
 * buttons. openLibrary must run first, because every other helper reaches the window through
 * content::current(). enabled() and shape() turn the button states and the tree into compact
 * strings, so a test can check them in one expectation. TearDown closes the library and runs the
 * queued deletions before the base fixture tears down.
 */
#pragma once

#include "lm_contentedit/content.h"
#include "lm_contentedit/lm_contentedit.h"
#include "lm_contentedit/tests/ContentFixture.h"

#include <QAction>
#include <QCoreApplication>
#include <QTest>

// The library opened through contentsClass over a caller's window, as the main window opens it.
class WindowTest : public ContentTest {
protected:
    void TearDown() override {
        if (content* w = content::current()) w->close();
        // close() may only queue the window's deletion, so the deferred deletes are run here to
        // make sure the window is gone before ContentTest::TearDown runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ContentTest::TearDown();
    }
    content* openLibrary() {
        // The caller is shown once and hidden again, so it has been realised as a window before
        // its address is passed as WindowHandle.
        caller.show();
        caller.hide();
        contentsClass klass;
        klass.CGI_ADDRESS = u"https://enq.example/cgi"_s;
        klass.CONNECT_STRING = book;
        klass.SQL_STRING = u"SELECT * FROM ADDRESS"_s;
        klass.WindowHandle = &caller;
        // content_show is expected to return an invalid value when the library opens; the new
        // window is then found through content::current().
        EXPECT_FALSE(klass.content_show().isValid());
        return content::current();
    }
    tree::Node* node(const QString& key) const { return content::current()->contentTree->node(key); }
    void click(const QString& key) {
        content* w = content::current();
        tree::Node* n = node(key);
        // The tree is scrolled first, so the item's visual rectangle is inside the viewport and
        // the click at its centre lands on that item.
        w->contentTree->scrollToItem(n);
        QTest::mouseClick(w->contentTree->viewport(), Qt::LeftButton, Qt::NoModifier, w->contentTree->visualItemRect(n).center());
    }
    static void press(const QString& key) { content::current()->button(key)->trigger(); }
    // "1" for each enabled button of folder add update copy del text html doc preview close.
    static QString enabled() {
        QString s;
        for (const QString& key : {u"folder"_s, u"add"_s, u"update"_s, u"copy"_s, u"del"_s, u"text"_s, u"html"_s, u"doc"_s,
                                   u"preview"_s, u"close"_s})
            s += content::current()->button(key)->isEnabled() ? u'1' : u'0';
        return s;
    }
    // The tree as "key:label(value)" with children in brackets.
    QString shape(tree::Node* n = nullptr) const {
        tree::TreeView* t = content::current()->contentTree;
        QStringList parts;
        // With no node, the top-level items are listed and the function recurses into each child
        // that has children. For example, key 1 labelled A with no value, holding key 2 labelled B
        // with value 7, gives "1:A()[2:B(7)]".
        const int count = n ? n->childCount() : t->topLevelItemCount();
        for (int i = 0; i < count; ++i) {
            tree::Node* k = n ? n->child(i) : t->topLevelItem(i);
            QString s = tree::TreeView::key(k) + u':' + tree::TreeView::text(k) + u'(' + tree::TreeView::value(k) + u')';
            if (k->childCount()) s += u'[' + shape(k) + u']';
            parts << s;
        }
        return parts.join(u' ');
    }

    QWidget caller;
};
