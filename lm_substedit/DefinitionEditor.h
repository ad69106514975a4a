#pragma once

class replaceForm;

// The definition editor of the substitution list: opened modally on the list's f_replace_no and
// f_replace_m_no in the mode basAU ("5" new, "6" stored, "8" copy). The list rebuilds its tree when the
// entry returns.
namespace definitioneditor {

void open(replaceForm& list);

}  // namespace definitioneditor
