#include "DefinitionEditor.h"

namespace definitioneditor {

void open(replaceForm& /*list*/) {}

}  // namespace definitioneditor
