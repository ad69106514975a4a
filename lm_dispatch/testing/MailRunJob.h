#pragma once

#include "lm_dispatch/testing/ChildRun.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace mail::testing {
class MailPeer;
}

// A book of `addresses` addresses numbered from firstNo (a<no>@example.jp), a base database whose account
// sends to 127.0.0.1:port, a text content of about `textBytes` bytes that merges each address in, and one
// mail job of them all.
class MailRunJob {
public:
    MailRunJob(int addresses, int port, int textBytes = 200, int firstNo = 1);

    int job() const { return job_; }
    const QString& book() const { return book_; }  // its connection string, as the run is given it
    const QString& base() const { return base_; }
    // Runs the job in a process of its own (lm_mailrun_child). With killAfterMs it is killed (SIGKILL) that
    // long after it started, unless it ended first; true when it ran to its end with exit code 0.
    bool runChild(std::optional<int> killAfterMs = std::nullopt, QString* error = nullptr);
    // The same, killed once `sent` of the job's rows are recorded sent.
    bool runChildUntilSent(int sent, QString* error = nullptr);
    // The same, sent `signal` at that point and left to end by itself; true when it ended as the program
    // ends at that signal.
    bool signalChildWhenSent(int sent, int signal, QString* error = nullptr);
    // STATUS by address number.
    QMap<int, QString> statuses() const;
    static QString addressOf(int no) { return QStringLiteral("a%1@example.jp").arg(no); }

private:
    QTemporaryDir dir_;
    QString book_;
    QString base_;
    int job_ = 0;
};

using CrashReport = runtesting::CrashReport;
// kill -9 of the run at random points (one in each of `kills` parts of the rows a run has to send): after
// each kill, every row
// "0" has its message at the server and the rows not "0" received at most one message per kill so far; a
// row found "0" at a kill receives nothing more, at a later kill or from the retry; a run that ends
// before its kill must have sent every address. Then the next round starts on a new job (new address
// numbers), until `kills` kills met a running job.
CrashReport crashTrials(mail::testing::MailPeer& smtp, int addresses, int kills, unsigned seed);
// Envelope recipients the peer received, with how often.
QMap<QString, int> receivedCounts(const mail::testing::MailPeer& smtp);
// The exact bytes of the first message received for `recipient`; empty when there is none.
QByteArray receivedMessage(const mail::testing::MailPeer& smtp, const QString& recipient);
