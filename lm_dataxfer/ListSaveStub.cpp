#include "lm_dataxfer/ListSave.h"

namespace xfer {

// Replaced by the writer window.
void saveList(const ListSave&, QWidget*) {}

}  // namespace xfer
