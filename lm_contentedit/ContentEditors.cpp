#include "ContentEditors.h"

#include "content.h"

namespace contenteditors {

void openText(content&) {}
void openHtml(content&) {}
void openWord(content&) {}

}  // namespace contenteditors
