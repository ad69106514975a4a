#pragma once

#include "lm_dataxfer/lm_dataxfer_export.h"

#include <QString>

#include <memory>

namespace xfer {
struct TransferSession;
}

// Address data transfer: import, merge and export of address lists. Each member is one transfer: it
// opens the session's connections to the two databases and leads the user through the transfer's
// windows, returning when they have all closed. Nothing is returned; the caller refreshes its views.
// The object owns the transfers' session: what one transfer leaves (start folder, profile, hidden windows)
// is there for the next as long as the caller keeps the object. The connections are closed as each member
// returns, so the caller may close the book then.
class LM_DATAXFER_EXPORT Mio {
public:
    Mio();
    ~Mio();
    Mio(const Mio&) = delete;
    Mio& operator=(const Mio&) = delete;

    // ConStr: the address book's connection string; BasConStr: the base database's.
    void Data_Merge(const QString& ConStr, const QString& BasConStr);
    void Data_Import(const QString& ConStr, const QString& BasConStr);
    // Exports the addresses of a selection: cond_no the condition set (0: every address), select_mode
    // the mark mode (0 all, 1 only unmarked, 2 only marked). The export builds its statement itself, with
    // every value bound, so no SQL text crosses into the library.
    void Data_Export(const QString& ConStr, const QString& BasConStr, int cond_no, int select_mode);
    // The older form, with the selection as SQL text: only "" (every address) is taken. Any other text is
    // refused (written to debuglog.txt) and nothing opens: use the form above.
    void Data_Export(const QString& ConStr, const QString& BasConStr, const QString& ex_jouken);

    // The session the transfers share (lm_dataxfer/TransferSession.h).
    xfer::TransferSession& session() { return *session_; }

private:
    std::unique_ptr<xfer::TransferSession> session_;
};
