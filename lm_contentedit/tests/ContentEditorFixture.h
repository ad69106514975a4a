#pragma once

#include "lm_contentedit/contentaddress.h"
#include "lm_contentedit/contenthtml.h"
#include "lm_contentedit/contentreplace.h"
#include "lm_contentedit/contenttext.h"
#include "lm_contentedit/tests/LibraryFixture.h"
#include "platform/tree/TreeView.h"

#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWindow>

// The library open on a book with address fields, and its editor opened from the toolbar.
class EditorTest : public WindowTest {
protected:
    QList<FieldGridRow> bookFields() const override {
        return {testing_books::textField(u"NAME1"_s, u"氏名"_s, 20), testing_books::textField(u"CO"_s, u"会社名"_s, 40),
                testing_books::textField(u"ZIP"_s, u"〒"_s, 8)};
    }
    void TearDown() override {
        if (contenttext* e = contenttext::current()) e->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WindowTest::TearDown();
    }
    // Opens the library, clicks the item and presses "text" or "html" (written as tags).
    contenttext* openEditor(const QString& itemKey, const QString& button = u"text"_s) {
        if (!content::current()) openLibrary();
        click(itemKey);
        press(button);
        if (contenthtml* choice = contenthtml::current()) {
            choice->tagsOption->setChecked(true);
            choice->okButton->click();
        }
        return contenttext::current();
    }
    static void closed() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    static contentaddress* palette() { return contentaddress::current(); }
    static contentreplace* substitutions() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<contentreplace*>(w); p && p->isVisible()) return p;
        return nullptr;
    }
    // One click on the node of a definition or folder in the substitution palette.
    static void clickDefinition(const QString& key) {
        contentreplace* p = substitutions();
        ASSERT_NE(p, nullptr);
        tree::TreeView* t = p->definitionTree;
        tree::Node* n = t->node(key);
        ASSERT_NE(n, nullptr) << key.toStdString();
        t->scrollToItem(n);
        QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, t->visualItemRect(n).center());
    }
    static QPlainTextEdit* editorText() { return contenttext::current()->textEdit; }
    // A window beside an editor: a tool window transient for the editor's window, so the window manager
    // keeps it above the editor; with no editor window to name, on top of every window instead.
    static void expectKeptAbove(const QWidget* w, const QWindow* editor) {
        ASSERT_NE(w, nullptr);
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->windowType(), Qt::Tool);
        EXPECT_EQ(w->windowHandle()->transientParent(), editor);
        EXPECT_EQ(bool(w->windowFlags() & Qt::WindowStaysOnTopHint), editor == nullptr);
    }
};
