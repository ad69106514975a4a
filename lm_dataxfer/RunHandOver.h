#pragma once

#include "lm_dataxfer/RunStart.h"

#include <functional>

namespace xfer {

// The mapping screen's run command hands its job over here: to startTransferRun, or, while a
// CatchRunJobs lives, to it instead (tests of what the run receives).
void handOverRun(TransferSession& session, const RunJob& job);

class CatchRunJobs {
public:
    // onJob runs in place of the run (it may, as the run does, close the transfer's windows).
    explicit CatchRunJobs(std::function<void(const RunJob&)> onJob = {});
    ~CatchRunJobs();
    CatchRunJobs(const CatchRunJobs&) = delete;
    CatchRunJobs& operator=(const CatchRunJobs&) = delete;

    const std::vector<RunJob>& jobs() const { return jobs_; }

private:
    friend void handOverRun(TransferSession& session, const RunJob& job);
    std::function<void(const RunJob&)> onJob_;
    std::vector<RunJob> jobs_;
    CatchRunJobs* previous_;
};

}  // namespace xfer
