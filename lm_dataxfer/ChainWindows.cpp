/*
 * Keeps the transfer chain's windows, each created on first request and let go through unload.
 * unload hides a window and queues it in going_ rather than deleting it at once; deleteUnloaded
 * deletes the queue later. Some unloads carry further: unloading the profile name window also
 * unloads the chooser, the mapping window marks the session's chain closed, and the merge window
 * clears the session's sources. waitForChain runs the chain starting at the profile chooser.
 */
#include "lm_dataxfer/ChainWindows.h"

#include "lm_dataxfer/Add_Profile.h"
#include "lm_dataxfer/Check_data.h"
#include "lm_dataxfer/Mapping_csv.h"
#include "lm_dataxfer/Merge_file.h"
#include "lm_dataxfer/Sel_Profile.h"
#include "lm_dataxfer/TransferSession.h"

namespace xfer {

ChainWindows::ChainWindows(TransferSession& session) : session_(session) {}

ChainWindows::~ChainWindows() {
    // A window's own going may unload another (the source window takes the data check with it), so each
    // is let go through unload and then all are deleted now: none outlives its session.
    unload(checkData_);
    unload(addProfile_);
    unload(selProfile_);
    unload(mappingCsv_);
    unload(mergeFile_);
    deleteUnloaded();
}

void ChainWindows::deleteUnloaded() {
    // Each pointer is popped before its window is deleted, so a destructor that unloads another
    // window adds to the queue and the loop deletes that one too. A window already deleted
    // elsewhere leaves a null QPointer, and deleting null does nothing.
    while (!going_.empty()) {
        const QPointer<QWidget> w = going_.back();
        going_.pop_back();
        delete w.data();
    }
}

template <typename W>
W* ChainWindows::loaded(QPointer<W>& w) {
    if (!w) w = new W(session_);
    return w;
}

template <typename W>
void ChainWindows::unload(QPointer<W>& w) {
    if (!w) return;
    W* gone = w;
    // The pointer is cleared before hide, so any code reached from the hide sees the window as
    // unloaded, and a later request builds a fresh one.
    w.clear();
    gone->hide();
    going_.emplace_back(gone);
}

void ChainWindows::waitForChain() {
    // Reset before and after the run, so only a request made during this chain unloads both
    // profile windows when it ends.
    unloadProfilesAtEnd_ = false;
    chain_.exec(selProfile());
    if (unloadProfilesAtEnd_) {
        unloadAddProfile();
        unloadSelProfile();
    }
    unloadProfilesAtEnd_ = false;
}

void ChainWindows::turnTo(QWidget* from, QDialog* to) { chain_.turn(from, to); }

Sel_Profile* ChainWindows::selProfile() { return loaded(selProfile_); }
Add_Profile* ChainWindows::addProfile() { return loaded(addProfile_); }
Mapping_csv* ChainWindows::mappingCsv() { return loaded(mappingCsv_); }
Merge_file* ChainWindows::mergeFile() { return loaded(mergeFile_); }
Check_data* ChainWindows::checkData() { return loaded(checkData_); }

void ChainWindows::unloadSelProfile() { unload(selProfile_); }

void ChainWindows::unloadAddProfile() {
    const bool wasLoaded = addProfileLoaded();
    unload(addProfile_);
    // The chooser goes with the name window only when that window was actually loaded.
    if (wasLoaded) unloadSelProfile();
}

void ChainWindows::unloadMappingCsv() {
    // ChainClosed is set only when a mapping window was actually loaded.
    if (mappingCsvLoaded()) session_.ChainClosed = true;
    unload(mappingCsv_);
}

void ChainWindows::unloadMergeFile() {
    if (mergeFileLoaded()) {
        session_.SourcePaths.clear();
        session_.sourceSights.clear();
    }
    unload(mergeFile_);
}

void ChainWindows::unloadCheckData() { unload(checkData_); }

}  // namespace xfer
