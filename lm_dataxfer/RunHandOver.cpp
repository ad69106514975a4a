/*
 * Sends a run job to startTransferRun, or to the innermost live CatchRunJobs, which records it and
 * calls its callback.
 */
#include "lm_dataxfer/RunHandOver.h"

namespace xfer {
namespace {

CatchRunJobs*& catcher() {
    static CatchRunJobs* c = nullptr;
    return c;
}

}  // namespace

// Catchers nest as a stack: each keeps the one it hides and restores it when destroyed.
CatchRunJobs::CatchRunJobs(std::function<void(const RunJob&)> onJob) : onJob_(std::move(onJob)), previous_(catcher()) {
    catcher() = this;
}

CatchRunJobs::~CatchRunJobs() { catcher() = previous_; }

void handOverRun(TransferSession& session, const RunJob& job) {
    CatchRunJobs* c = catcher();
    if (!c) {
        startTransferRun(session, job);
        return;
    }
    c->jobs_.push_back(job);
    if (c->onJob_) c->onJob_(job);
}

}  // namespace xfer
