/*
 * Turns a HylaFAX job's state and status text into a result: jobOutcome gives the detail code, and
 * requestState wraps it as Finished or leaves the job Held.
 */
#include "platform/fax/HylaFaxOutcome.h"

using namespace Qt::StringLiterals;

namespace fax {

// State must match "DONE" or "FAILED" exactly, case included; requestState trims it first, so a
// padded state still counts.
std::optional<Outcome> jobOutcome(const QString& state, const QString& status) {
    if (state == u"DONE"_s) return Outcome{true, u"0"_s};
    if (state != u"FAILED"_s) return std::nullopt;
    static const struct {
        QString start;
        QString code;
    } table[] = {{u"Job aborted by request"_s, u"1"_s},   {u"Busy signal detected"_s, u"33"_s},
                 {u"No carrier detected"_s, u"21"_s},     {u"No answer from remote"_s, u"31"_s},
                 {u"No local dialtone"_s, u"34"_s},       {u"Kill time expired"_s, u"25"_s},
                 {u"Document conversion failed"_s, u"5"_s}, {u"Could not reopen converted document"_s, u"5"_s},
                 {u"Can not convert document"_s, u"5"_s}};
    // Status rows match as case-insensitive prefixes of the trimmed text, first row first; a
    // status matching none gives "99".
    const QString text = status.trimmed();
    for (const auto& row : table)
        if (text.startsWith(row.start, Qt::CaseInsensitive)) return Outcome{false, row.code};
    return Outcome{false, u"99"_s};
}

RequestState requestState(const QString& state, const QString& status) {
    // An empty outcome covers every unfinished state, so each of them becomes Held.
    const std::optional<Outcome> outcome = jobOutcome(state.trimmed(), status);
    if (!outcome) return RequestState{RequestState::Kind::Held, false, QString()};
    return RequestState{RequestState::Kind::Finished, outcome->normal, outcome->code};
}

}  // namespace fax
