#include "lm_substedit/DefinitionEditor.h"

#include "lm_substedit/replaceForm.h"
#include "lm_substedit/replace_create.h"
#include "platform/forms/Dialogs.h"

namespace definitioneditor {

void open(replaceForm& list) {
    replace_create editor(list);
    // An editor without its definition would write to whatever numbers the list last held.
    if (editor.loaded()) forms::execModal(&editor);
    list.disableCommands();
}

}  // namespace definitioneditor
