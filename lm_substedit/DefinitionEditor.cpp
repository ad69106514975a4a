#include "DefinitionEditor.h"

#include "Dialogs.h"
#include "replace_create.h"
#include "replaceForm.h"

namespace definitioneditor {

void open(replaceForm& list) {
    replace_create editor(list);
    // An editor without its definition would write to whatever numbers the list last held.
    if (editor.loaded()) forms::execModal(&editor);
    list.disableCommands();
}

}  // namespace definitioneditor
