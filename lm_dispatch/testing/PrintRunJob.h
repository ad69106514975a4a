#pragma once

#include "lm_dispatch/testing/ChildRun.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace print::testing {
class PrivateCups;
}

// A book of `addresses` addresses numbered from firstNo (姓 "宛先<no>"), a text content that merges the
// name in (by default two lines), and one print job of them all; with `document`, a Word job of that
// document instead.
class PrintRunJob {
public:
    explicit PrintRunJob(int addresses, int firstNo = 1, const QString& text = {}, const QString& document = {});

    int job() const { return job_; }
    const QString& book() const { return book_; }  // its connection string, as the run is given it
    // Runs the job in a process of its own (lm_printrun_child) on the program's default printer. With
    // killAfterMs it is killed (SIGKILL) that long after it started, unless it ended first; true when it
    // ran to its end with exit code 0.
    bool runChild(std::optional<int> killAfterMs = std::nullopt, QString* error = nullptr);
    // The same, killed once `sent` of the job's rows are recorded printed.
    bool runChildUntilSent(int sent, QString* error = nullptr);
    // STATUS by address number.
    QMap<int, QString> statuses() const;

private:
    QTemporaryDir dir_;
    QString book_;
    QString document_;
    int job_ = 0;
};

using PrintCrashReport = runtesting::CrashReport;
// kill -9 of the run at random points while it prints to `queue` (made the program's default printer
// by the caller): after each kill, once the queue is idle, every row "0" has a completed job of its title
// in the queue's list, and the rows not "0" have at most one completed job per kill so far; a row found
// "0" at a kill is printed no more, at a later kill or by the retry. A retry
// then runs the job to its end: every row "0" with its job completed, none printed again beyond the one
// in flight at each kill, and every job the queue completed titled "Lumaro <job>-<address>". Jobs follow
// one another until `kills` kills met a running job. With `document` the jobs print that Word document
// (the word processor started by each run). Each kill falls in its own part of the rows the run has to
// print (runtesting::crashTrials).
struct PrintTrialPlan {
    int addresses = 300;
    int kills = 3;
    unsigned seed = 1;
    QString document;
};
PrintCrashReport printCrashTrials(print::testing::PrivateCups& cups, const QString& queue, const PrintTrialPlan& plan);
