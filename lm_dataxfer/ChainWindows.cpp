#include "lm_dataxfer/ChainWindows.h"

#include "lm_dataxfer/Check_data.h"
#include "lm_dataxfer/Merge_file.h"

#include <QPointer>

namespace xfer::windows {
namespace {

QPointer<Merge_file>& mergeFileInstance() {
    static QPointer<Merge_file> w;
    return w;
}

QPointer<Check_data>& checkDataInstance() {
    static QPointer<Check_data> w;
    return w;
}

template <typename W>
void unload(QPointer<W>& w) {
    if (!w) return;
    W* gone = w;
    w.clear();
    gone->hide();
    gone->deleteLater();
}

}  // namespace

Merge_file* mergeFile() {
    auto& w = mergeFileInstance();
    if (!w) w = new Merge_file;
    return w;
}

Check_data* checkData() {
    auto& w = checkDataInstance();
    if (!w) w = new Check_data;
    return w;
}

bool mergeFileLoaded() { return !mergeFileInstance().isNull(); }
bool checkDataLoaded() { return !checkDataInstance().isNull(); }

void unloadMergeFile() { unload(mergeFileInstance()); }
void unloadCheckData() { unload(checkDataInstance()); }

}  // namespace xfer::windows
