#include "lm_dataxfer/RunStart.h"

namespace xfer {

// The run and export windows are not part of the library yet: the transfer ends here.
void startTransferRun(const RunJob&) {}

}  // namespace xfer
