/*
 * Wraps a connection's transaction with an open flag, so the destructor rolls back only what
 * neither commit nor rollback closed.
 */
#include "windowparts/DialogTransaction.h"

#include "platform/db/Connection.h"
#include "platform/forms/ReportFailure.h"

DialogTransaction::DialogTransaction(db::Connection& c) : c_(c) {
    c_.beginTrans();
    open_ = true;
}

DialogTransaction::~DialogTransaction() {
    if (!open_) return;
    try {
        c_.rollbackTrans();
    } catch (...) {  // the connection rolls back when it is released
    }
}

void DialogTransaction::commit() {
    c_.commitTrans();
    // open_ is cleared only after commitTrans returns, so a failed commit stays open for the later
    // rollback.
    open_ = false;
}

void DialogTransaction::rollback() {
    // open_ is cleared first, so a failing rollback is not repeated by the destructor.
    open_ = false;
    c_.rollbackTrans();
}

bool DialogTransaction::commitShown(QWidget* dialog) {
    try {
        commit();
    } catch (const std::exception& e) {
        forms::reportFailure(dialog, e);
        return false;
    }
    return true;
}

void DialogTransaction::closeShown(QWidget* dialog) {
    if (open_) forms::runReported(dialog, [this] { rollback(); });
}
