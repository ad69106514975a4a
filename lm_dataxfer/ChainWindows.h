#pragma once

#include "platform/forms/Dialogs.h"

#include <QPointer>
#include <QWidget>

#include <vector>

// The transfer's windows are single instances of their session: each is made (loaded) the first time it
// is used and stays, shown or hidden, until it is unloaded; used again after that, it is loaded afresh.
class Add_Profile;
class Check_data;
class Mapping_csv;
class Merge_file;
class Sel_Profile;

namespace xfer {

struct TransferSession;

class ChainWindows {
public:
    explicit ChainWindows(TransferSession& session);
    // Deletes every window of the session still there, also those unloaded.
    ~ChainWindows();
    ChainWindows(const ChainWindows&) = delete;
    ChainWindows& operator=(const ChainWindows&) = delete;

    // The transfer's one modal wait: shows the profile window and returns once every window of the chain
    // is hidden or unloaded; then lets go of what run in the profile window left to the end (below).
    void waitForChain();
    // Within that wait: to shown modally in place of from, which hides (the profile window's add, alter
    // and run, the name window's next, and back from the name window and the mapping screen).
    void turnTo(QWidget* from, QDialog* to);
    // Run in the profile window: once the chain has ended, the name window and the profile window go.
    void unloadProfilesAtEnd() { unloadProfilesAtEnd_ = true; }

    Sel_Profile* selProfile();
    Add_Profile* addProfile();
    Mapping_csv* mappingCsv();
    Merge_file* mergeFile();
    Check_data* checkData();
    bool selProfileLoaded() const { return !selProfile_.isNull(); }
    bool addProfileLoaded() const { return !addProfile_.isNull(); }
    bool mappingCsvLoaded() const { return !mappingCsv_.isNull(); }
    bool mergeFileLoaded() const { return !mergeFile_.isNull(); }
    bool checkDataLoaded() const { return !checkData_.isNull(); }
    // Hides the window (which ends its modal wait) and lets it go; the next use loads a new one. It is
    // deleted only by deleteUnloaded: a frame of it may still run below the caller, and a nested event
    // loop (a message box, a progress loop) would run a deferred delete under that frame.
    void unloadSelProfile();
    // The profile name window goes with the profile window: closing it ends the transfer.
    void unloadAddProfile();
    // The mapping screen's going marks the transfer closed.
    void unloadMappingCsv();
    // The source list goes with the source window.
    void unloadMergeFile();
    void unloadCheckData();
    // Deletes the windows unloaded so far. For the chain's owner, once control is back at the top and
    // no frame of any window of the chain is left.
    void deleteUnloaded();

private:
    template <typename W>
    W* loaded(QPointer<W>& w);
    template <typename W>
    void unload(QPointer<W>& w);

    TransferSession& session_;
    forms::ModalChain chain_;
    bool unloadProfilesAtEnd_ = false;
    QPointer<Sel_Profile> selProfile_;
    QPointer<Add_Profile> addProfile_;
    QPointer<Mapping_csv> mappingCsv_;
    QPointer<Merge_file> mergeFile_;
    QPointer<Check_data> checkData_;
    std::vector<QPointer<QWidget>> going_;  // unloaded, hidden, waiting for deleteUnloaded
};

}  // namespace xfer
