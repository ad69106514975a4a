#pragma once

#include "platform/fax/FaxProgram.h"

#include <QString>

#include <optional>

namespace fax {

// A finished HylaFAX job as a result: NORMAL with code "0", or ERROR with the fax program's detail code.
struct Outcome {
    bool normal = false;
    QString code;
};

// The outcome of a job in the given state (JPARM STATE) with the given status text (JPARM STATUS); none
// while the job is not finished. The one table from HylaFAX to the detail codes:
//   DONE                                          NORMAL 0
//   FAILED "Job aborted by request…"              1   (user abort)
//   FAILED "Busy signal detected…"                33  (busy)
//   FAILED "No carrier detected…"                 21  (connection failed)
//   FAILED "No answer from remote…"               31  (no answer)
//   FAILED "No local dialtone…"                   34  (line trouble)
//   FAILED "Kill time expired…"                   25  (transmission time-out)
//   FAILED a document that could not be converted 5   (file operation failed)
//   FAILED anything else                          99
std::optional<Outcome> jobOutcome(const QString& state, const QString& status);

// What a job in the given state with the given status text is to a request asked after later: DONE and
// FAILED are finished with jobOutcome's result; every other state (SUSPENDED, PENDING, SLEEPING, BLOCKED,
// READY, ACTIVE, and any the server may add) is still the server's.
RequestState requestState(const QString& state, const QString& status);

}  // namespace fax
