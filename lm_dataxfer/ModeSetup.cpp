#include "lm_dataxfer/ModeSetup.h"

#include "lm_dataxfer/ChainWindows.h"
#include "lm_dataxfer/LibraryState.h"
#include "lm_dataxfer/Mapping_csv.h"
#include "lm_dataxfer/Merge_file.h"
#include "lm_dataxfer/Sel_Profile.h"

using namespace Qt::StringLiterals;

namespace xfer {
namespace {

void setMode(TransferMode mode, const QString& caption) {
    LibraryState& s = state();
    s.IsMerge = mode == MergeMode;
    s.IsImport = mode == ImportMode;
    s.IsExport = mode == ExportMode;
    windows::mappingCsv()->setMode(mode);
    Sel_Profile* profiles = windows::selProfile();
    profiles->setWindowTitle(caption);
    profiles->populate_profile();
}

}  // namespace

void Data_Operate(qint16 Op_type) {
    if (Op_type == MergeMode) To_Merge();
    else if (Op_type == ImportMode) To_import();
    else To_Export();
}

void To_Merge() {
    windows::mergeFile()->setModeTexts(u"マージファイルの指定"_s, u"マージしたいファイルを選択"_s);
    setMode(MergeMode, u"マージ"_s);
}

void To_import() {
    windows::mergeFile()->setModeTexts(u"インポートファイルの指定"_s, u"インポートしたいファイルを選択"_s);
    setMode(ImportMode, u"インポート"_s);
}

void To_Export() { setMode(ExportMode, u"エクスポート"_s); }

}  // namespace xfer
