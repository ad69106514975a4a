#pragma once

// Runs one side of a benchmark as a process of its own, so that its time includes the process start and
// its peak resident memory is its own (not the benchmark's).
#include <QString>
#include <QStringList>

namespace childrun {

struct Timed {
    double seconds = -1;
    double peakMiB = 0;
    bool ok = false;
};

// Runs argv as a child process (its standard output to stdoutPath, when given) and waits: its wall time
// and the peak resident memory of it and its descendants, as they exit.
Timed measure(const QStringList& argv, const QString& stdoutPath = {});

// The same through a fresh copy of this program (--measure): a child forked from this process would
// count this process's memory as its own peak. The program's main must hand "--measure" to measureChild.
Timed runProcess(const QStringList& argv, const QString& stdoutPath = {});

// --measure <result file> <stdout file or -> <command…>: runs the command and writes "seconds peak-MiB ok".
int measureChild(int argc, char** argv);
inline bool isMeasureCall(int argc, char** argv) { return argc >= 5 && QString::fromLocal8Bit(argv[1]) == u"--measure"; }

// What a child wrote to a file (its standard output or its log): the text for a message, the words for a
// report of figures. Empty when there is no such file.
QString text(const QString& path);
QList<QByteArray> words(const QString& path);

// The better of two timings (ok ones only).
void keepBest(Timed& best, const Timed& t);

// One side over the rounds: its best timing and its highest peak.
struct Rounds {
    Timed best;
    double peakMiB = 0;
    // Adds a round's timing; true when it is the best so far.
    bool add(const Timed& t);
};

}  // namespace childrun
