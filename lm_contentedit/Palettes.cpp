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

void raiseWindow(QWidget* w) {
    if (!w) return;
    w->raise();
    w->activateWindow();
}

}  // namespace

void showPalettes(content& library) {
    contentaddress::open(library);
    substitutionPalette() = contenteditors::showSubstitutionPalette(library);
    RaisePalettes();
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
    const QString& mode = library->basAU;
    try {
        if (mode == u"9"_s) {
            contenteditors::typeIntoWord(keyword);
        } else if (mode == u"7"_s || mode == u"8"_s) {
            if (contenttext* editor = contenttext::current()) editor->textEdit->insertPlainText(keyword);
        } else if (mode == u"10"_s) {
            contenteditors::insertIntoPageEditor(keyword);
        }
    } catch (...) {
        // An editor that is gone or does not answer simply keeps its text.
    }
}

}  // namespace palettes
