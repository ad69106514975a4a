#include "ContentEditors.h"

#include "content.h"
#include "contenttext.h"

namespace contenteditors {

void openText(content& library) { contenttext::open(library); }

// Until the choice of the page editor comes, the HTML text is written as tags.
void openHtml(content& library) { contenttext::open(library); }

void openWord(content&) {}

QWidget* showSubstitutionPalette(content&) { return nullptr; }

void typeIntoWord(const QString&) {}

void insertIntoPageEditor(const QString&) {}

}  // namespace contenteditors
