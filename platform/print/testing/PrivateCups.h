#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace print::testing {

// Points every CUPS client of this process (libcups, Qt, lpadmin, lpstat) at a socket in a folder of its
// own where nothing listens, so that no test reaches the machine's server. The test main calls it first.
void isolateFromSystemCups();

// A cupsd of its own for one test, in a temporary folder, listening only on a socket there; this process
// (and the CUPS tools it starts) talks to it while the object lives, and to nothing after. Queues print with
// the Generic PDF driver to <folder>/<queue>.pdf. Stopped when the object goes or when this process dies.
class PrivateCups {
  public:
    PrivateCups();
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;
    ~PrivateCups();

    // Why a test cannot have one: cupsd, lpadmin or the Generic PDF driver is not installed; empty when
    // they are.
    static QString missingPart();

    bool isRunning() const { return process_.state() == QProcess::Running && startError_.isEmpty(); }
    QString startError() const { return startError_; }

    bool addQueue(const QString& name);
    // A queue without a driver whose output goes nowhere: its jobs complete at once (for many jobs).
    bool addRawQueue(const QString& name);
    bool removeQueue(const QString& name);
    // The queue refuses new jobs from now on, with that reason (cupsreject).
    bool refuseJobs(const QString& name, const QString& reason);
    // The server's own default (lpadmin -d): what a desktop would show as the system default.
    bool setServerDefault(const QString& name);
    // Runs a CUPS tool against this server; false (output in lastOutput) when it fails.
    bool run(const QString& program, const QStringList& arguments);
    QString lastOutput() const { return lastOutput_; }

    // Where the queue writes what it prints.
    QString outputPath(const QString& queue) const;
    // Waits (with a time limit) until the queue has no job left and its file is written; its path, or empty.
    QString waitForOutput(const QString& queue);
    // Waits (with a time limit) until the queue has no job pending or printing; false when time ran out.
    // A job its client never finished (killed while it sent) is aborted by the server within seconds.
    bool waitForIdle(const QString& queue);

    // Every job the queue was given, completed ones included, in the order they came.
    struct Job {
        int id = 0;
        QString title;
        bool completed = false;
        QString document;  // the file the job was given, kept by the server
    };
    QList<Job> jobs(const QString& queue) const;

  private:
    bool writeConfiguration();
    bool waitForSocket();

    QTemporaryDir dir_;
    QProcess process_;
    QByteArray previousServer_;
    QString startError_;
    QString lastOutput_;
};

}  // namespace print::testing
