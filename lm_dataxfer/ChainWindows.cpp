#include "lm_dataxfer/ChainWindows.h"

#include "lm_dataxfer/Add_Profile.h"
#include "lm_dataxfer/Check_data.h"
#include "lm_dataxfer/LibraryState.h"
#include "lm_dataxfer/Mapping_csv.h"
#include "lm_dataxfer/Merge_file.h"
#include "lm_dataxfer/Sel_Profile.h"

#include <QPointer>

namespace xfer::windows {
namespace {

template <typename W>
QPointer<W>& instance() {
    static QPointer<W> w;
    return w;
}

template <typename W>
W* loaded() {
    auto& w = instance<W>();
    if (!w) w = new W;
    return w;
}

template <typename W>
void unload() {
    auto& w = instance<W>();
    if (!w) return;
    W* gone = w;
    w.clear();
    gone->hide();
    gone->deleteLater();
}

}  // namespace

Sel_Profile* selProfile() { return loaded<Sel_Profile>(); }
Add_Profile* addProfile() { return loaded<Add_Profile>(); }
Mapping_csv* mappingCsv() { return loaded<Mapping_csv>(); }
Merge_file* mergeFile() { return loaded<Merge_file>(); }
Check_data* checkData() { return loaded<Check_data>(); }

bool selProfileLoaded() { return !instance<Sel_Profile>().isNull(); }
bool addProfileLoaded() { return !instance<Add_Profile>().isNull(); }
bool mappingCsvLoaded() { return !instance<Mapping_csv>().isNull(); }
bool mergeFileLoaded() { return !instance<Merge_file>().isNull(); }
bool checkDataLoaded() { return !instance<Check_data>().isNull(); }

void unloadSelProfile() { unload<Sel_Profile>(); }

void unloadAddProfile() {
    const bool wasLoaded = addProfileLoaded();
    unload<Add_Profile>();
    if (wasLoaded) unloadSelProfile();
}

void unloadMappingCsv() {
    if (mappingCsvLoaded()) state().ChainClosed = true;
    unload<Mapping_csv>();
}

void unloadMergeFile() { unload<Merge_file>(); }
void unloadCheckData() { unload<Check_data>(); }

}  // namespace xfer::windows
