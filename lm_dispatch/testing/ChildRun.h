#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// What the kill trials of the runs share: a run in a process of its own, and the job's rows afterwards.
namespace runtesting {

// Runs program with args (offscreen, timers unscaled to 0, its errors passed through). With killAfterMs it
// is killed (SIGKILL) that long after it started, unless it ended first; true when it ran to its end with
// exit code 0. error says what happened otherwise.
bool runChild(const QString& program, const QStringList& args, std::optional<int> killAfterMs, QString* error);

// STATUS by address number of the job's log rows in the book.
QMap<int, QString> logStatuses(const QString& book, int job);

}  // namespace runtesting
