#pragma once

#include "lm_dataxfer/HeaderFlags.h"
#include "lm_dataxfer/MappingData.h"
#include "lm_dataxfer/ModeSetup.h"
#include "lm_dataxfer/SourceSights.h"
#include "lm_dataxfer/TransferSession.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace xfer {

// What a transfer run needs, handed over by the mapping screen's run command once the mapping is stored
// and checked. Plain data: the run reads nothing back from the windows that made it.
struct RunJob {
    TransferMode mode = ImportMode;  // MergeMode, ImportMode or ExportMode
    qint32 profileNo = 0;            // PROFILE_NO whose MAPPING rows were just written
    QString appId;                   // kAppIdText or kAppIdWorkbook

    // Merge and import.
    QStringList sources;      // the chosen files, in the source list's order
    HeaderFlags headerFlags;  // per file and table: whether its first line holds column names
    SourceSights sourceSights;  // what the windows last read of each file, for the run to compare
    QString errorFilePath;    // data/<yyyyMMddHHmmss>.CSV, not made yet (ErrorFile.h)
    QString errorFileName;    // its bare name, for the run's message

    // The mapping grid, row i for source column i + 1 (export: output column i + 1). Every id in `ids`
    // is a field of the book's field list (checked against FIELD and an identifier pattern).
    std::vector<MappingRow> mapping;
    std::vector<FieldRow> fields;  // the book's fields: name, id, size, ATTR

    // Export.
    QString exportPath;       // the output file, chosen and free (an old one was removed)
    bool showHeader = false;  // the first line holds the column titles
    ExportSelection exportCondition;  // the addresses to export
};

// Starts the run of the job: the run window for a merge or import, the export window for an export.
// Returns when that window has closed.
void startTransferRun(TransferSession& session, const RunJob& job);

}  // namespace xfer
