#include "lm_dataxfer/RunStart.h"

#include "lm_dataxfer/ChainWindows.h"
#include "lm_dataxfer/Import_syudou.h"
#include "lm_dataxfer/Merge_Tedou.h"
#include "lm_dataxfer/Merge_progress.h"
#include "lm_dataxfer/Save_to_file_progress_bar.h"
#include "lm_dataxfer/TransferSession.h"
#include "platform/forms/Dialogs.h"

namespace xfer {

// Import and merge run in the run window; the records they leave to the user go to the manual screen,
// after which the chain closes. A stopped merge leaves the chain as it is. An export runs in the writer
// window, after which the mapping screen closes the chain.
void startTransferRun(TransferSession& s, const RunJob& job) {
    if (job.mode == ExportMode) {
        runExport(s, job);
        return;
    }
    const RunOutcome out = runTransfer(s, job);
    if (out.showManualScreen) {
        if (job.mode == MergeMode) {
            Merge_Tedou screen(s, s.AddrConn, job, s.mergeLists);
            forms::execModal(&screen);
        } else {
            Import_syudou screen(s, s.AddrConn, job, s.importLists);
            forms::execModal(&screen);
        }
    }
    if (!out.unloadChain) return;
    s.windows.unloadMergeFile();
    s.windows.unloadMappingCsv();
    s.windows.unloadSelProfile();
    s.windows.unloadAddProfile();
}

}  // namespace xfer
