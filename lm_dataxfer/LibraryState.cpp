/*
 * Keeps one process-wide LibraryState, made on first use, that holds the address and base
 * connections and the system path. Also supplies helpers that open or reopen those connections and
 * make the program folder's working subfolders. open_connections must run before SystemPath is
 * read or AddrConn is relied on.
 */
#include "lm_dataxfer/LibraryState.h"

#include "platform/db/Error.h"
#include "platform/forms/ProgramFolder.h"

#include <QDir>

#include <stdexcept>

namespace xfer {
namespace {

QString subfolder(const QString& name) {
    const QString path = QDir(forms::programFolder()).filePath(name);
    // mkpath also succeeds when the folder already exists; only a folder that cannot be made
    // throws.
    if (!QDir().mkpath(path)) throw std::runtime_error("cannot make " + path.toStdString());
    return path;
}

}  // namespace

LibraryState& state() {
    static LibraryState s;
    return s;
}

void open_connections(const QString& constr, const QString& baseconstr) {
    LibraryState& s = state();
    s.AddrConn.close();
    s.AddrConn.open(constr);
    s.BaseConn.close();
    s.BaseConn.open(baseconstr);
    db::Recordset rs = s.BaseConn.query(QStringLiteral("SELECT PATH_NAME FROM SYSTEM_PATH"));
    if (!rs.eof()) {
        s.SystemPath = rs.text(QStringLiteral("PATH_NAME"));
        // An empty PATH_NAME falls back to the program folder; with no row at all, SystemPath
        // keeps its earlier value.
        if (s.SystemPath.isEmpty()) s.SystemPath = forms::programFolder();
    }
}

void reopen_db_connection(const QString& constr) {
    LibraryState& s = state();
    // A connection that is already open is left as it is, so constr is used only to reopen a
    // closed one.
    if (!s.AddrConn.isOpen()) s.AddrConn.open(constr);
}

db::Connection& runConnection() {
    LibraryState& s = state();
    try {
        reopen_db_connection(s.AddrConnString);
    } catch (const db::Error&) {  // the run reports the closed connection
    }
    // Returned even when reopening failed.
    return s.AddrConn;
}

QString dataFolder() { return subfolder(QStringLiteral("data")); }

QString tmpFileFolder() { return subfolder(QStringLiteral("tmp_file")); }

}  // namespace xfer
