#pragma once

#include "lm_contentedit/contentaddress.h"
#include "lm_contentedit/contenttext.h"
#include "lm_contentedit/tests/LibraryFixture.h"

#include <QListWidget>
#include <QPlainTextEdit>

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
    // Opens the library, clicks the item and presses "text" or "html".
    contenttext* openEditor(const QString& itemKey, const QString& button = u"text"_s) {
        if (!content::current()) openLibrary();
        click(itemKey);
        press(button);
        return contenttext::current();
    }
    static void closed() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    static contentaddress* palette() { return contentaddress::current(); }
    static QPlainTextEdit* editorText() { return contenttext::current()->textEdit; }
};
