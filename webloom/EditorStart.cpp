#include "webloom/EditorStart.h"

#include "platform/forms/Application.h"

void prepareEditorApplication() {
    // Without the file the dialogs stay in Qt's English; the editor still works.
    forms::loadQtTranslations();
    forms::useProgramFont();
}
