#include "lm_dataxfer/RunStart.h"

#include "lm_dataxfer/ChainWindows.h"
#include "lm_dataxfer/Merge_progress.h"
#include "lm_dataxfer/Save_to_file_progress_bar.h"

namespace xfer {

// Import and merge run in the run window; the manual screens for the records held back are not part of
// the library yet: after a run the chain closes. An export runs in the writer window, after which the
// mapping screen closes the chain.
void startTransferRun(const RunJob& job) {
    if (job.mode == ExportMode) {
        runExport(job);
        return;
    }
    runTransfer(job);
    windows::unloadMergeFile();
    windows::unloadMappingCsv();
    windows::unloadSelProfile();
    windows::unloadAddProfile();
}

}  // namespace xfer
