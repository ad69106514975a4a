#include "webloom/EditorStart.h"

#include "platform/forms/AltLetters.h"
#include "platform/forms/Application.h"
#include "platform/forms/EnterKeys.h"

void prepareEditorApplication() {
    // Without the file the dialogs stay in Qt's English; the editor still works.
    forms::loadQtTranslations();
    forms::useProgramFont();
    forms::pressOkOnEnter();
    forms::keepAltLettersFromText();
}
