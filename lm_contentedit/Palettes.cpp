#include "lm_contentedit/Palettes.h"

#include "lm_contentedit/ContentEditors.h"
#include "lm_contentedit/content.h"
#include "lm_contentedit/contentaddress.h"
#include "lm_contentedit/contenttext.h"

#include <QPlainTextEdit>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace palettes {
namespace {

QPointer<QWidget>& substitutionPalette() {
    static QPointer<QWidget> palette;
    return palette;
}

// Raised only: typing stays in the editor that opened the palettes.
void raiseWindow(QWidget* w) {
    if (w) w->raise();
}

}  // namespace

void showPalettes(content& library, QWindow* editor) {
    contentaddress::open(library, editor);
    substitutionPalette() = contenteditors::showSubstitutionPalette(library, editor);
    RaisePalettes();
}

QList<QWidget*> openPalettes() {
    QList<QWidget*> open;
    if (QWidget* w = contentaddress::current()) open << w;
    if (QWidget* w = substitutionPalette()) open << w;
    return open;
}

void unloadPalettes() {
    if (QWidget* w = substitutionPalette()) w->close();
    if (contentaddress* w = contentaddress::current()) w->close();
}

void RaisePalettes() {
    raiseWindow(contentaddress::current());
    raiseWindow(substitutionPalette());
}

void InsertKeyword(const QString& keyword) {
    const content* library = content::current();
    if (!library) return;
    using Mode = content::Mode;
    const Mode mode = library->mode;
    try {
        if (mode == Mode::Word) {
            contenteditors::typeIntoWord(keyword);
        } else if (mode == Mode::Text || mode == Mode::Html) {
            if (contenttext* editor = contenttext::current()) {
                editor->textEdit->insertPlainText(keyword);
                // Whatever took the focus for the click, the typing goes on in the text.
                editor->activateWindow();
                editor->textEdit->setFocus(Qt::OtherFocusReason);
            }
        } else if (mode == Mode::PageEditor) {
            contenteditors::insertIntoPageEditor(keyword);
        }
    } catch (...) {
        // An editor that is gone or does not answer simply keeps its text.
    }
}

}  // namespace palettes
