/*
 * Opens the session's two database connections, reads the start folder of its file dialogs, and
 * makes the program folder's subfolders for error files and copies of sources. Each function works
 * on the session it is handed.
 */
#include "lm_dataxfer/TransferSession.h"

#include "platform/db/Error.h"
#include "platform/forms/ProgramFolder.h"

#include <QDir>

#include <stdexcept>

namespace xfer {
namespace {

QString subfolder(const QString& name) {
    const QString path = QDir(forms::programFolder()).filePath(name);
    // mkpath also succeeds when the folder already exists, so only a folder that cannot be made
    // throws.
    if (!QDir().mkpath(path)) throw std::runtime_error("cannot make " + path.toStdString());
    return path;
}

}  // namespace

TransferSession::TransferSession() : windows(*this) {}

// The windows go first (the last member), before the lists and connections they use.
TransferSession::~TransferSession() = default;

void open_connections(TransferSession& s, const QString& constr, const QString& baseconstr) {
    // Closing first lets a new connection string replace one that is still open.
    s.AddrConn.close();
    s.AddrConn.open(constr);
    s.BaseConn.close();
    s.BaseConn.open(baseconstr);
    // Only the first row is read.
    db::Recordset rs = s.BaseConn.query(QStringLiteral("SELECT PATH_NAME FROM SYSTEM_PATH"));
    if (!rs.eof()) {
        s.SystemPath = rs.text(QStringLiteral("PATH_NAME"));
        if (s.SystemPath.isEmpty()) s.SystemPath = forms::programFolder();
    }
}

void reopen_db_connection(TransferSession& s, const QString& constr) {
    if (!s.AddrConn.isOpen()) s.AddrConn.open(constr);
}

db::Connection& runConnection(TransferSession& s) {
    try {
        reopen_db_connection(s, s.AddrConnString);
    } catch (const db::Error&) {  // the run reports the closed connection
    }
    return s.AddrConn;
}

QString dataFolder() { return subfolder(QStringLiteral("data")); }

QString tmpFileFolder() { return subfolder(QStringLiteral("tmp_file")); }

}  // namespace xfer
