#pragma once

#include <QList>
#include <QString>

#include "platform/db/Recordset.h"

// Writes to many addresses known by number: a statement per kRun of them ("… IN (?, …)" with kRun places,
// the same text every time), since each statement run costs the engine and the layer more than the row it
// writes. The few left over go one by one, so that only two statement texts are ever kept.
namespace numberruns {

constexpr qsizetype kRun = 250;

// "?, ?, …" for n bound values.
inline QString placeholders(qsizetype n) {
    QString out;
    out.reserve(n * 3);
    for (qsizetype i = 0; i < n; ++i) out += i ? QStringLiteral(", ?") : QStringLiteral("?");
    return out;
}

// run(at, params) for each whole run numbers[at, at + kRun), params holding lead and then the run's numbers;
// then one(at) for each number left over.
template <typename Run, typename One>
void forEach(const QList<int>& numbers, const db::Params& lead, Run&& run, One&& one) {
    qsizetype at = 0;
    for (; at + kRun <= numbers.size(); at += kRun) {
        db::Params params = lead;
        params.reserve(lead.size() + kRun);
        for (qsizetype i = at; i < at + kRun; ++i) params << numbers[i];
        run(at, params);
    }
    for (; at < numbers.size(); ++at) one(at);
}

}  // namespace numberruns
