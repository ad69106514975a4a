/*
 * Holds the library's single shared state, created on first use.
 */
#include "lm_projects/PRJ_DB.h"

namespace projects {

LibraryState& PRJ_DB() {
    static LibraryState state;
    return state;
}

SplitterState& librarySplitter() { return PRJ_DB().splitter; }

}  // namespace projects
