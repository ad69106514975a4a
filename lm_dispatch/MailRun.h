#pragma once

#include "lm_dispatch/lm_dispatch_export.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class Courier;
class ReplaceText;
namespace db {
class Connection;
}
namespace mail {
class Session;
class SmtpSession;
}
namespace basSenderTools {
struct MailLinks;
}

// The mail run of one job, without a window: load() reads the job, its content and account; run() logs
// in to POP when the account has a POP host, connects to SMTP and sends the rows still to be sent one by
// one, writing each row's result as soon as it is known, and recounts the job's errors unless stopped.
// While a message travels (on a thread of its own) the next row is merged and built; it leaves only once
// the row before it is recorded. Everything but the message's travel happens in the thread that calls
// run(), callbacks included.
class LM_DISPATCH_EXPORT MailRun {
public:
    struct Login {
        QString user;
        QString password;
    };
    // How the run shows itself and asks; any may be left empty.
    struct Callbacks {
        // Each row as its turn comes: counted from 1, of `total` rows to send, with its TO_NAME.
        std::function<void(int counted, int total, const QString& toName)> progress;
        // A step other than a row ("…へ接続しています", the wait for a locked book); an empty text ends the
        // wait: what was shown before it comes back.
        std::function<void(const QString& text)> status;
        // A message box (OK only); returns once answered.
        std::function<void(const QString& text)> message;
        // The POP login of an account that lacks its user or password: the stored values in, the values
        // to use out (for this login only). Empty: the stored values are tried.
        std::function<Login(const Login& stored)> askLogin;
        // Called between rows and while the run waits (a login, a message on its way, a locked book), so
        // that a window stays live: serve pending events, for at most maxMs when it is above 0.
        std::function<void(int maxMs)> serve;
    };

    // book and base stay the caller's and must outlive the run; the merge reads through book too, so a run
    // opens no connection of its own. Connections that are not open leave the job unread, and the run then
    // fails at once.
    MailRun(db::Connection& book, db::Connection& base, int sendboxNo, Callbacks callbacks);
    ~MailRun();
    MailRun(const MailRun&) = delete;
    MailRun& operator=(const MailRun&) = delete;

    // Reads the job (InitProc); every value that cannot be read stays empty.
    void load();
    // The rows still to be sent when the job was read.
    int rowCount() const;
    // Merges through this slot's ReplaceText, created at the first merge and released when the run ends
    // (the window's replacelib); by default the run's own.
    void mergeWith(std::unique_ptr<ReplaceText>& merger) { merger_ = &merger; }
    // Runs to the end, a stop or a failure; returns when it is over.
    void run();
    // From any thread: the run ends after the row in progress; a message that does not end within half a
    // second of it is cut off and its row stays unsent.
    void stop() { stopRequest_ = true; }
    bool stopRequested() const { return stopRequest_; }
    // The detail code of the last row tried ("" before any).
    const QString& lastDetailCode() const { return lastDetailCode_; }

private:
    struct Job;
    struct LogRow;
    struct PreparedRow;
    // False when an attachment or a picture cannot be read; the user has been told.
    bool readFiles();
    // False when the login failed; failure is then the text to show.
    bool popLogin(QString& failure);
    void travel(Courier& courier, mail::Session& session, std::function<void()> exchange);
    void waitForCourier(Courier& courier, mail::Session& session);
    std::vector<LogRow> rowsToSend();
    void sendRows(mail::SmtpSession& smtp);
    PreparedRow prepareRow(const LogRow& logRow, basSenderTools::MailLinks& links);
    bool recordResult(int addressNo, const QString& status);
    void finish(bool recount);
    void serve(int maxMs = 0);
    void show(const QString& text);
    void tell(const QString& text);

    db::Connection& book_;
    db::Connection& base_;
    const int sendboxNo_;
    const Callbacks callbacks_;
    std::unique_ptr<Job> job_;
    std::unique_ptr<ReplaceText> ownMerger_;
    std::unique_ptr<ReplaceText>* merger_ = &ownMerger_;
    std::atomic<bool> stopRequest_ = false;
    QString lastDetailCode_;
};
