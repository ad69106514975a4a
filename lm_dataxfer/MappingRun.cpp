// The mapping screen's run command: the run's checks, then the grid stored as the profile's mapping and
// the run handed over.
#include "lm_dataxfer/ChainWindows.h"
#include "lm_dataxfer/ErrorFile.h"
#include "lm_dataxfer/Mapping_csv.h"
#include "lm_dataxfer/MappingOps.h"
#include "lm_dataxfer/MappingStore.h"
#include "lm_dataxfer/RunHandOver.h"
#include "lm_dataxfer/SaveTarget.h"
#include "lm_dataxfer/TransferSession.h"
#include "platform/db/Error.h"
#include "platform/grid/FlexGrid.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/ProgramFolder.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

void Mapping_csv::onRun() {
    if (!mappingGrid_->finishEdit()) return;
    xfer::TransferSession& s = session_;
    // The grid is stored only once the run can start: a refused or cancelled run leaves the profile's
    // stored mapping as it was.
    const QStringList unknown = xfer::unknownFieldIds(s.mapping);
    if (!unknown.isEmpty()) {
        message(xfer::unknownFieldsMessage(unknown));
        return;
    }
    if (s.IsExport) {
        const QString refusal = xfer::exportMappingCheckMessage(s.mapping.rows);
        if (!refusal.isEmpty()) {
            message(refusal);
            return;
        }
        QString path;
        if (!chooseExportFile(&path)) return;
        storeMapping();
        hide();
        handOver(path);
        session_.windows.unloadSelProfile();
        session_.windows.unloadAddProfile();
        session_.windows.unloadMappingCsv();
        return;
    }
    if (!checkMapping()) return;
    storeMapping();
    hide();
    handOver(QString());
}

void Mapping_csv::storeMapping() {
    xfer::TransferSession& s = session_;
    try {
        xfer::reopen_db_connection(s, s.AddrConnString);
        xfer::writeMapping(s.AddrConn, s.CurrentProfileNo, s.mapping);
    } catch (const db::Error&) {  // an unreachable book: the run still starts from the grid
    }
}

bool Mapping_csv::chooseExportFile(QString* path) {
    const xfer::TransferSession& s = session_;
    const QString filter = s.CurrentAppId == xfer::kAppIdWorkbook
                               ? u"Microsoft Excel　ブック(*.xls)|*.xls"_s
                               : u"CSV (カンマ区切り)(*.csv)|*.csv|テキスト (*.txt)|*.txt"_s;
    *path = forms::getSaveFileName(this, {QString(), s.SystemPath, filter, QString(), xfer::kTransferFilePatterns});
    return !path->isEmpty() && xfer::clearSaveTarget(this, *path);
}

bool Mapping_csv::checkMapping() {
    try {
        xfer::dataFolder();
    } catch (const std::exception&) {  // the run says so when it cannot write its error file
    }
    QString refusal = xfer::mappingCheckMessage(session_.mapping);
    // A stored mapping is shown before any source is chosen; a run needs one.
    if (refusal.isEmpty() && session_.SourcePaths.isEmpty())
        refusal = u"マージしたいファイルを選択してください。"_s;
    if (refusal.isEmpty()) return true;
    message(refusal);
    return false;
}

void Mapping_csv::handOver(const QString& exportPath) {
    xfer::TransferSession& s = session_;
    xfer::RunJob job;
    job.mode = s.IsMerge ? xfer::MergeMode : s.IsImport ? xfer::ImportMode : xfer::ExportMode;
    job.profileNo = s.CurrentProfileNo;
    job.appId = s.CurrentAppId;
    job.mapping = s.mapping.rows;
    job.fields = s.mapping.VS_Fields;
    if (s.IsExport) {
        job.exportPath = exportPath;
        job.showHeader = showHeaderCheck_->isChecked();
        job.exportCondition = s.ExportCondition;
    } else {
        // The clock is read once: the name shown is the name of the file.
        s.ErrorFileName = xfer::errorFileName(QDateTime::currentDateTime());
        s.ErrorFilePath = QDir(QDir(forms::programFolder()).filePath(u"data"_s)).filePath(s.ErrorFileName);
        job.errorFilePath = s.ErrorFilePath;
        job.errorFileName = s.ErrorFileName;
        job.sources = s.SourcePaths;
        job.headerFlags = s.SourceFiles;
        job.sourceSights = s.sourceSights;
    }
    xfer::handOverRun(s, job);
}
