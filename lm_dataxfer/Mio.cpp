#include "lm_dataxfer/lm_dataxfer.h"

#include "addressbook/DebugLog.h"
#include "lm_dataxfer/ModeSetup.h"
#include "lm_dataxfer/TransferSession.h"

#include <exception>

namespace {

// The session's connections last one transfer. Once it returns the caller may close or replace the book,
// and a connection left on it would keep the book's last writes in its -wal, out of the book's own file.
struct ConnectionsClosedAtEnd {
    xfer::TransferSession& s;
    ~ConnectionsClosedAtEnd() {
        s.AddrConn.close();
        s.BaseConn.close();
    }
};

// One transfer. Past storing the strings a failing step is logged and the transfer goes on, working on
// whatever the connections then are.
void transfer(xfer::TransferSession& s, xfer::TransferMode mode, const QString& ConStr, const QString& BasConStr) {
    const ConnectionsClosedAtEnd closeAtEnd{s};
    s.AddrConnString = ConStr;
    s.BaseConnString = BasConStr;
    try {
        xfer::open_connections(s, s.AddrConnString, s.BaseConnString);
    } catch (const std::exception& e) {
        debuglog::WriteDebugLog(QStringLiteral("lm_dataxfer: connections: ") + QString::fromUtf8(e.what()));
    }
    xfer::Data_Operate(s, mode);
    // Returns once every window of the transfer is hidden or unloaded; no frame of any is left then.
    s.windows.waitForChain();
    s.windows.deleteUnloaded();
}

}  // namespace

Mio::Mio() : session_(std::make_unique<xfer::TransferSession>()) {}

Mio::~Mio() = default;

void Mio::Data_Merge(const QString& ConStr, const QString& BasConStr) {
    transfer(*session_, xfer::MergeMode, ConStr, BasConStr);
}

void Mio::Data_Import(const QString& ConStr, const QString& BasConStr) {
    transfer(*session_, xfer::ImportMode, ConStr, BasConStr);
}

void Mio::Data_Export(const QString& ConStr, const QString& BasConStr, int cond_no, int select_mode) {
    session_->ExportCondition = {cond_no, select_mode};
    transfer(*session_, xfer::ExportMode, ConStr, BasConStr);
}

void Mio::Data_Export(const QString& ConStr, const QString& BasConStr, const QString& ex_jouken) {
    if (!ex_jouken.isEmpty()) {
        debuglog::WriteDebugLog(QStringLiteral("lm_dataxfer: an export condition given as SQL text is refused"));
        return;
    }
    Data_Export(ConStr, BasConStr, 0, 0);
}
