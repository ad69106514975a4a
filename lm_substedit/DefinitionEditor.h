#pragma once

class replaceForm;

// The definition editor of the substitution list: opened modally on the list's f_replace_no and
// f_replace_m_no in the list's mode (new, stored or copied definition). The list rebuilds its tree when the
// entry returns.
namespace definitioneditor {

void open(replaceForm& list);

}  // namespace definitioneditor
