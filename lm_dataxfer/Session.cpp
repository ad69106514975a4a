/*
 * Sets up a transfer session: it opens its address and base connections, reads the system path,
 * reopens the address connection for a run on a best-effort basis, and creates the data and
 * tmp_file folders under the program folder when asked.
 */
#include "lm_dataxfer/Session.h"

#include "platform/db/Error.h"
#include "platform/forms/ProgramFolder.h"

#include <QDir>

#include <stdexcept>

namespace xfer {
namespace {

QString subfolder(const QString& name) {
    const QString path = QDir(forms::programFolder()).filePath(name);
    // mkpath also succeeds when the folder exists; a folder that cannot be made throws.
    if (!QDir().mkpath(path)) throw std::runtime_error("cannot make " + path.toStdString());
    return path;
}

}  // namespace

Session::Session() : windows(*this) {}

// The windows go first (the last member), before the lists and connections they use.
Session::~Session() = default;

void open_connections(Session& s, const QString& constr, const QString& baseconstr) {
    s.AddrConn.close();
    s.AddrConn.open(constr);
    s.BaseConn.close();
    s.BaseConn.open(baseconstr);
    // Only the first row is used; with no row, SystemPath is left as it was.
    db::Recordset rs = s.BaseConn.query(QStringLiteral("SELECT PATH_NAME FROM SYSTEM_PATH"));
    if (!rs.eof()) {
        s.SystemPath = rs.text(QStringLiteral("PATH_NAME"));
        // An empty PATH_NAME falls back to the program folder.
        if (s.SystemPath.isEmpty()) s.SystemPath = forms::programFolder();
    }
}

void reopen_db_connection(Session& s, const QString& constr) {
    if (!s.AddrConn.isOpen()) s.AddrConn.open(constr);
}

db::Connection& runConnection(Session& s) {
    try {
        reopen_db_connection(s, s.AddrConnString);
    } catch (const db::Error&) {  // the run reports the closed connection
    }
    return s.AddrConn;
}

QString dataFolder() { return subfolder(QStringLiteral("data")); }

QString tmpFileFolder() { return subfolder(QStringLiteral("tmp_file")); }

}  // namespace xfer
