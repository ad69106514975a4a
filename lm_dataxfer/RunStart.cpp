#include "lm_dataxfer/RunStart.h"

#include "lm_dataxfer/ChainWindows.h"
#include "lm_dataxfer/Import_syudou.h"
#include "lm_dataxfer/LibraryState.h"
#include "lm_dataxfer/Merge_Tedou.h"
#include "lm_dataxfer/Merge_progress.h"
#include "lm_dataxfer/Save_to_file_progress_bar.h"
#include "platform/forms/Dialogs.h"

namespace xfer {

// Import and merge run in the run window; the records they leave to the user go to the manual screen,
// after which the chain closes. A stopped merge leaves the chain as it is. An export runs in the writer
// window, after which the mapping screen closes the chain.
void startTransferRun(const RunJob& job) {
    if (job.mode == ExportMode) {
        runExport(job);
        return;
    }
    const RunOutcome out = runTransfer(job);
    LibraryState& s = state();
    if (out.showManualScreen) {
        if (job.mode == MergeMode) {
            Merge_Tedou screen(s.AddrConn, job, s.mergeLists);
            forms::execModal(&screen);
        } else {
            Import_syudou screen(s.AddrConn, job, s.importLists);
            forms::execModal(&screen);
        }
    }
    if (!out.unloadChain) return;
    windows::unloadMergeFile();
    windows::unloadMappingCsv();
    windows::unloadSelProfile();
    windows::unloadAddProfile();
}

}  // namespace xfer
