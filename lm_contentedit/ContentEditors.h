#pragma once

class content;

// The editors of an item's parts, one entry each. An editor hides the library while it is open and, when
// it closes, shows it again and rebuilds it (init_form, init_tree). The editors come with their own work;
// until then an entry leaves the library as it is.
namespace contenteditors {

void openText(content& library);  // basAU "7": the text editor
void openHtml(content& library);  // basAU "8": the choice between the page editor and HTML tags
void openWord(content& library);  // basAU "9": the item's Word document with the Word tool window

}  // namespace contenteditors
