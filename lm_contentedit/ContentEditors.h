#pragma once

#include <QString>

class QWidget;
class QWindow;
class content;

// The editors of an item's parts, one entry each. An editor hides the library while it is open and, when
// it closes, shows it again and rebuilds it (init_form, disableCommands).
namespace contenteditors {

void openText(content& library);  // mode Text: the text editor
void openHtml(content& library);  // mode Html: asks whether the page editor or tags make the HTML text
void openWord(content& library);  // mode Word: the item's Word document with the Word tool window

// The substitution keyword palette, shown modeless below the field palette and kept above editor; the
// palettes close it with close().
QWidget* showSubstitutionPalette(content& library, QWindow* editor);

void typeIntoWord(const QString& text);  // at the user's cursor in the document being edited

// Into the page editor, through the bridge; nothing happens when it does not run.
void insertIntoPageEditor(const QString& text);       // at the page editor's caret
void insertImageIntoPageEditor(const QString& text);  // as an image object named by the text
void insertMediaIntoPageEditor(const QString& text);  // as a multimedia object named by the text

}  // namespace contenteditors
