#pragma once

#include "lm_dataxfer/ChainWindows.h"
#include "lm_dataxfer/HeaderFlags.h"
#include "lm_dataxfer/MappingData.h"
#include "lm_dataxfer/SourceSights.h"
#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace xfer {

struct MergeLists;
struct ImportLists;

// The addresses an export takes: a condition set (0: every address) and a mark mode (0 all, 1 only
// unmarked, 2 only marked). The export builds its own bound statement from them.
struct ExportSelection {
    qint32 condNo = 0;
    qint32 selectMode = 0;
    bool operator==(const ExportSelection&) const = default;
};

// What every window and run of the transfer shares: one session per entry object (`Mio`), which keeps
// its values from one transfer to the next for as long as its owner keeps it; its connections are open
// during a transfer only. The windows of the chain belong to the session too; they and the runs are handed
// it when they are made.
struct TransferSession {
    TransferSession();
    ~TransferSession();
    TransferSession(const TransferSession&) = delete;
    TransferSession& operator=(const TransferSession&) = delete;

    QString AddrConnString;  // the address book's connection string of the current transfer
    QString BaseConnString;  // the base database's
    ExportSelection ExportCondition;  // the addresses of an export
    db::Connection AddrConn;  // the one connection to the address book every window uses
    db::Connection BaseConn;  // the base database, read for SYSTEM_PATH only
    QString SystemPath;  // start folder of every file dialog of the transfer
    bool IsMerge = false, IsImport = false, IsExport = false;
    qint32 CurrentProfileNo = 0;  // PROFILE_NO of the profile in use
    QString CurrentAppId;  // APP_ID of that profile: kAppIdText or kAppIdWorkbook
    QString ErrorFilePath;  // the run's error data file (ErrorFile.h)
    QString ErrorFileName;  // its bare name, shown to the user
    bool ErrorReported = false;  // the error data file's message has been shown in this run
    QStringList SourcePaths;  // the chosen sources in the source window's order, as it left them
    HeaderFlags SourceFiles;  // whether each source's first line holds column names
    SourceSights sourceSights;  // what the source window and the data check last read of each source
    qint64 SourceCount = 0;  // blocks the last data check showed
    bool ChainClosed = false;  // the user has closed a transfer's windows at least once
    MappingData mapping;  // the mapping screen's lists
    std::shared_ptr<MergeLists> mergeLists;    // what the last merge run left for the manual merge screen
    std::shared_ptr<ImportLists> importLists;  // what the last import run left for the manual import screen

    // Last, so that the windows go before the values they use.
    ChainWindows windows;
};

inline const QString kAppIdText = QStringLiteral("CSV,テキスト ﾌｫｰﾏｯﾄ");
inline const QString kAppIdWorkbook = QStringLiteral("Microsoft Excel");

// (Re)opens AddrConn and BaseConn on the two strings and reads the start folder from SYSTEM_PATH: the
// first row's PATH_NAME; the program folder when that is Null or empty; unchanged when there is no row.
// Throws db::Error at the first step that fails, leaving the later steps undone.
void open_connections(TransferSession& s, const QString& constr, const QString& baseconstr);
// Opens AddrConn on constr when it is closed; an open one stays as it is.
void reopen_db_connection(TransferSession& s, const QString& constr);
// AddrConn for a run: reopened on AddrConnString when closed; a book that cannot be opened is left for the
// run's first statement to report.
db::Connection& runConnection(TransferSession& s);

// The program folder's "data" folder (error data files) and "tmp_file" folder (copies of the chosen
// sources), made when missing. Throw std::runtime_error when that cannot be done.
QString dataFolder();
QString tmpFileFolder();

}  // namespace xfer
