#pragma once

namespace forms {

// From now on, an Alt+letter (or digit, or sign) that no shortcut and no access key took never reaches a
// control that takes typed text (a text box, a text editor, a grid's cells) as that character: Qt would
// type it, where the user pressed a key for a command.
void keepAltLettersFromText();

}  // namespace forms
