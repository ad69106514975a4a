/*
 * Entry points that forward each request to the module that does the work: the text, HTML and Word
 * editors, the substitution palette, Word typing and the page-editor bridge. No state is kept
 * here.
 */
#include "lm_contentedit/ContentEditors.h"

#include "lm_contentedit/content.h"
#include "lm_contentedit/contenthtml.h"
#include "lm_contentedit/contentreplace.h"
#include "lm_contentedit/WordAutomation.h"
#include "lm_contentedit/contenttext.h"
#include "lm_contentedit/webloomModule.h"
#include "lm_contentedit/wordtool.h"
#include "platform/document/WordRoutines.h"

namespace contenteditors {

void openText(content& library) { contenttext::open(library); }

void openHtml(content& library) { contenthtml::open(library); }

void openWord(content& library) { wordtool::open(library); }

QWidget* showSubstitutionPalette(content& library, QWindow* editor) {
    // The palette is returned so that the caller can close it. It is placed at top 10 with
    // belowOwnHeight set, which puts it one frame height further down.
    auto* palette = new contentreplace(library);
    palette->showAtRightEdge(editor, 10, true);
    return palette;
}

// A fresh WordAutomation object is made for each call.
void typeIntoWord(const QString& text) { WordAutomation().TypeWordText(text); }

void insertIntoPageEditor(const QString& text) { webloomModule::InsertText(text); }

void insertImageIntoPageEditor(const QString& text) { webloomModule::InsertObjImage(text); }

void insertMediaIntoPageEditor(const QString& text) { webloomModule::InsertObjMultiMedia(text); }

}  // namespace contenteditors
