#include "DefinitionEditor.h"

#include "Dialogs.h"
#include "replace_create.h"
#include "replaceForm.h"

namespace definitioneditor {

void open(replaceForm& list) {
    replace_create editor(list);
    forms::execModal(&editor);
    list.Init_ToolBar();
}

}  // namespace definitioneditor
