#pragma once

// What the page editor program sets up before its window opens: Qt's own texts in Japanese (the buttons of
// its input boxes, its file and colour dialogs), as the rest of Lumaro speaks, and the program's font.
// Call once the application object exists.
void prepareEditorApplication();
