#pragma once

#include "platform/db/Connection.h"

#include <QString>

namespace xfer {

// Runs the statements of the steps that go on past a failing statement: a refused statement is
// logged (debuglog.txt: the statement and the engine's reason, never its values) and counted, and the
// caller goes on. When the engine has ended the caller's transaction by itself (a full disk, an I/O
// error), what the run wrote is gone: transactionLost() says so, and the run must report it as failed.
class StatementRunner {
public:
    explicit StatementRunner(db::Connection& c) : c_(c) {}

    // False when the statement was refused; rows changed in *changed.
    bool run(const QString& sql, const db::Params& params = {}, int* changed = nullptr);
    int failures() const { return failures_; }
    const QString& lastError() const { return lastError_; }
    bool transactionLost() const { return c_.transactionLost(); }

private:
    db::Connection& c_;
    int failures_ = 0;
    QString lastError_;
};

}  // namespace xfer
