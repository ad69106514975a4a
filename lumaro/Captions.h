#pragma once

class QWidget;

// The main window's string table and the captions taken from it.
namespace captions {

// The texts of the main window's string table.
void installStringTable();

// Sets the caption of the window from the id in its "Tag" property and, for each label, its text
// from the id in its Tag; every control takes the window's font.
void ApplyResourceCaptions(QWidget* form);

}  // namespace captions
