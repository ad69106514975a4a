#pragma once

#include "lm_dispatch/FaxLines.h"
#include "lm_dispatch/lm_dispatch_export.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ReplaceText;
namespace db {
class Connection;
}
namespace fax {
class FaxProgram;
struct Recipient;
struct RequestState;
}

// The fax run of one job, without a window: load() reads the job, its content, the rows still to be sent
// and the account (the sender); run() opens the fax program, asks it after the requests an earlier run left
// without an outcome on its line (recording what it says, rows it still holds kept out of the run; those
// another line took are left to that line, FaxLines.h; those whose line is not known, handed over and no
// longer seen by the program, or taken back while its sender may have had them in hand, wait unless the user
// says to send them again, until their outcome comes; rows whose request the book's
// file lost are settled from that record), reads the rows to send again, makes one request per row with the content
// merged for its address and rendered to PDF (text, HTML or the Word document, as the job's USE_CONTENT
// says), stores each request number as soon as the request returns, and then waits for the program's
// outcomes, writing each into its row as it comes (each UPDATE commits on its own). It ends when every row
// has its outcome, when no outcome has come for the result time-out, or when stopped; a fax that cannot be
// stored (the line's folder or the run's own full, failing, read-only) ends the sending there, and the run
// once the faxes handed over have their outcomes, the rest left to send as they were; everything happens
// in the thread that calls run(), outcomes included (they come through the event loop, while serve runs).
// Whether a failed outcome's detail code calls for the fax program's follow-up call.
LM_DISPATCH_EXPORT bool IsCantExecuteCode(const QString& detailCode);

class LM_DISPATCH_EXPORT FaxRun {
public:
    struct Callbacks {
        // After every counted row: outcomes and skipped rows counted, of them good and failed, of total.
        std::function<void(int counted, int good, int failed, int total)> progress;
        // The step the run is at (a row's request, the wait for outcomes).
        std::function<void(const QString& text)> status;
        // A message box (OK only); returns once answered.
        std::function<void(const QString& text)> message;
        // A Yes/No question whose default is No; true only for an explicit Yes. Without it the answer is No.
        std::function<bool(const QString& text)> ask;
        // Between rows and while waiting: serve pending events for at most maxMs (0: what is pending).
        std::function<void(int maxMs)> serve;
    };
    enum class End {
        Finished,  // every row has its outcome (or none was to be sent): ERR_COUNT recounted
        TimedOut,  // outcomes stopped coming: recounted, the rows without one left to a retry
        Stopped,   // stop(): ERR_COUNT left as it was
        NotSent,   // the fax program could not be opened, or the run could not go on: nothing more sent
    };

    // book and base stay the caller's and must outlive the run, as must the program. The job, its rows,
    // their outcomes and every merge go through book: a run opens no connection of its own.
    FaxRun(db::Connection& book, db::Connection& base, int sendboxNo, fax::FaxProgram& program,
           Callbacks callbacks);
    ~FaxRun();
    FaxRun(const FaxRun&) = delete;
    FaxRun& operator=(const FaxRun&) = delete;

    // Reads the job (InitProc); every value that cannot be read stays empty.
    void load();
    int rowCount() const;
    // The job's USE_CONTENT: "0" text, "1" HTML, "2" Word document.
    QString useContent() const;
    // How long the run waits for an outcome before it gives the rest up (default: the setting).
    void setResultTimeout(int milliseconds) { resultTimeoutMs_ = milliseconds; }
    // Runs to its end; returns how it ended.
    End run();
    // Stops the run: no row is taken after the one in progress, and later outcomes are ignored.
    void stop() { stopRequest_ = true; }

    int counted() const { return counted_; }
    int failed() const { return failed_; }

private:
    struct Job;
    struct Row;
    void readRows();
    bool settleEarlierRequests();
    bool askToSendAgain(const QString& why);
    fax::RequestState askAfter(const faxlines::Recorded& took, const faxlines::Request& row, bool recall);
    void sendRow(const Row& row, int runningNo);
    fax::Recipient recipientOf(const Row& row) const;
    bool mergeHtml(const Row& row, int runningNo, QString& merged);
    bool mergeTextOrWord(const Row& row, QString& merged);
    std::optional<int> requestFor(const Row& row, const fax::Recipient& to);
    void storeRequestNo(const faxlines::Request& request);
    void deliverDocument(const faxlines::Request& request, const QString& pdf, QString& merged);
    bool render(const QString& pdf, QString& merged, QString* notStored);
    void cannotStore(const QString& why, bool sayLeft);
    void onResult(const QString& text);
    void applyOutcome(int requestNo, const QString& status, const QString& code);
    void countRow(bool good);
    void recordFailure(int addressNo, const QString& code);
    bool allCounted() const;
    void countUnmatchedOutcomes();
    End awaitOutcomes();
    QString withWhyNotStored(const QString& text) const;
    End stopped();
    void waitForOutcomes();
    void serve(int maxMs = 0);
    void show(const QString& text);
    void tell(const QString& text);
    struct Closed {
        int takenBack = 0;
        int calledOff = 0;
    };
    Closed finish(bool recount);

    db::Connection& book_;
    db::Connection& base_;
    const int sendboxNo_;
    fax::FaxProgram& program_;
    const Callbacks callbacks_;
    std::unique_ptr<Job> job_;
    std::unique_ptr<ReplaceText> merger_;
    // Outcomes whose request number was not stored yet, by number: applied once it is.
    QHash<int, std::pair<QString, QString>> held_;
    QHash<int, faxlines::Request> stored_;  // request number → its row, as stored
    QSet<int> declined_;  // rows the user would not have sent again this run (asked again by the next)
    QString line_;            // the program's line, as recorded for each request
    faxlines::Job lineKey_;   // what ties this job's requests to the book, wherever its file goes
    std::atomic<bool> stopRequest_ = false;
    bool terminated_ = false;  // fax_terminated: outcomes are ignored
    bool lost_ = false;        // the program is gone: nothing more is sent
    QString notStored_;        // what could not be stored and why: nothing more is sent
    bool sayLeft_ = false;     // the message on it says how many rows are left
    int notSent_ = 0;          // the rows left unsent from the one it could not store on
    int counted_ = 0;
    int good_ = 0;
    int failed_ = 0;
    int resultTimeoutMs_ = -1;
    qint64 lastProgressMs_ = 0;
};
