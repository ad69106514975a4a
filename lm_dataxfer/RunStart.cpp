#include "lm_dataxfer/RunStart.h"

#include "lm_dataxfer/ChainWindows.h"
#include "lm_dataxfer/Merge_progress.h"

namespace xfer {

// Import and merge run in the run window. The manual screens for the records held back, and the export
// writer, are not part of the library yet: after a run the chain closes, and an export ends here.
void startTransferRun(const RunJob& job) {
    if (job.mode == ExportMode) return;
    runTransfer(job);
    windows::unloadMergeFile();
    windows::unloadMappingCsv();
    windows::unloadSelProfile();
    windows::unloadAddProfile();
}

}  // namespace xfer
