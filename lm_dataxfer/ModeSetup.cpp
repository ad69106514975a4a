#include "lm_dataxfer/ModeSetup.h"

#include "lm_dataxfer/ChainWindows.h"
#include "lm_dataxfer/LibraryState.h"
#include "lm_dataxfer/Merge_file.h"

namespace xfer {
namespace {

void setMode(bool merge, bool import, bool exp) {
    LibraryState& s = state();
    s.IsMerge = merge;
    s.IsImport = import;
    s.IsExport = exp;
}

}  // namespace

void Data_Operate(qint16 Op_type) {
    if (Op_type == MergeMode) To_Merge();
    else if (Op_type == ImportMode) To_import();
    else To_Export();
}

void To_Merge() {
    setMode(true, false, false);
    windows::mergeFile()->setModeTexts(QStringLiteral("マージファイルの指定"), QStringLiteral("マージしたいファイルを選択"));
}

void To_import() {
    setMode(false, true, false);
    windows::mergeFile()->setModeTexts(QStringLiteral("インポートファイルの指定"),
                                       QStringLiteral("インポートしたいファイルを選択"));
}

void To_Export() { setMode(false, false, true); }

}  // namespace xfer
