/*
 * Sets a transfer session up for merge, import or export. Data_Operate picks a To_ function by
 * mode. Merge and import first set the merge file window's texts. Each then calls setMode, which
 * sets the session's three mode flags, the mapping window's mode and the profile window's title,
 * and then fills its profile list.
 */
#include "lm_dataxfer/ModeSetup.h"

#include "lm_dataxfer/ChainWindows.h"
#include "lm_dataxfer/Mapping_csv.h"
#include "lm_dataxfer/Merge_file.h"
#include "lm_dataxfer/Sel_Profile.h"
#include "lm_dataxfer/TransferSession.h"

using namespace Qt::StringLiterals;

namespace xfer {
namespace {

void setMode(TransferSession& s, TransferMode mode, const QString& caption) {
    s.IsMerge = mode == MergeMode;
    s.IsImport = mode == ImportMode;
    s.IsExport = mode == ExportMode;
    s.windows.mappingCsv()->setMode(mode);
    Sel_Profile* profiles = s.windows.selProfile();
    profiles->setWindowTitle(caption);
    profiles->populate_profile();
}

}  // namespace

// Any value other than 1 or 2, including 0, goes to export.
void Data_Operate(TransferSession& s, qint16 Op_type) {
    if (Op_type == MergeMode) To_Merge(s);
    else if (Op_type == ImportMode) To_import(s);
    else To_Export(s);
}

void To_Merge(TransferSession& s) {
    s.windows.mergeFile()->setModeTexts(u"マージファイルの指定"_s, u"マージしたいファイルを選択"_s);
    setMode(s, MergeMode, u"マージ"_s);
}

void To_import(TransferSession& s) {
    s.windows.mergeFile()->setModeTexts(u"インポートファイルの指定"_s, u"インポートしたいファイルを選択"_s);
    setMode(s, ImportMode, u"インポート"_s);
}

void To_Export(TransferSession& s) { setMode(s, ExportMode, u"エクスポート"_s); }

}  // namespace xfer
