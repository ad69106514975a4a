#include "lm_contentedit/ContentEditors.h"

#include "lm_contentedit/content.h"
#include "lm_contentedit/contentreplace.h"
#include "lm_contentedit/WordAutomation.h"
#include "lm_contentedit/contenttext.h"
#include "lm_contentedit/wordtool.h"
#include "windowparts/WordRoutines.h"

namespace contenteditors {

void openText(content& library) { contenttext::open(library); }

// Until the choice of the page editor comes, the HTML text is written as tags.
void openHtml(content& library) { contenttext::open(library); }

void openWord(content& library) { wordtool::open(library); }

QWidget* showSubstitutionPalette(content& library) {
    auto* palette = new contentreplace(library);
    palette->showAtRightEdge(10, true);
    return palette;
}

void typeIntoWord(const QString& text) { WordAutomation().TypeWordText(text); }

void insertIntoPageEditor(const QString&) {}

void insertImageIntoPageEditor(const QString&) {}

void insertMediaIntoPageEditor(const QString&) {}

}  // namespace contenteditors
