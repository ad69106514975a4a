#pragma once

#include "lm_dispatch/lm_dispatch_export.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class ReplaceText;
namespace db {
class Connection;
}
namespace office {
class Document;
}
namespace print {
class PageSource;
}

// The print run of one job, without a window. load() reads the job, its content and the rows still to be
// printed; run() merges the content for each row's address in the job's form (text, HTML or the Word
// document), prints the copy on the program's default printer as one job titled by its row, and records
// the row at once, before anything else is done: "0" once the printer has taken the job, "1" with why when
// the merge failed (nothing printed) or the printer refused it (the run then ends; the rows after it stay
// to be printed). A result the book does not take is kept in the pending results and the run ends. A run
// to its end recounts the job's errors, a stopped one leaves them. Everything happens in the thread that
// calls run().
class LM_DISPATCH_EXPORT PrintRun {
public:
    // How the run shows itself; any may be left empty.
    struct Callbacks {
        // Each row as its turn comes: counted from 1, of `total`, with its TO_NAME.
        std::function<void(int counted, int total, const QString& toName)> starting;
        // The row `counted` is done (recorded, or failed).
        std::function<void(int counted)> printed;
        // A message box (OK only); returns once answered.
        std::function<void(const QString& text)> message;
        // Between rows, so that a window stays live: serve pending events.
        std::function<void()> serve;
    };
    // Where a text or HTML row's pages go: true once the printer took them, else false with the reason.
    using PagePrinter = std::function<bool(const print::PageSource& pages, const QString& title, QString* error)>;

    // book stays the caller's and must outlive the run: the job, its content, the rows, their results and
    // every merge are read and written through it, so a run opens no connection of its own.
    PrintRun(db::Connection& book, int sendboxNo, Callbacks callbacks);
    ~PrintRun();
    PrintRun(const PrintRun&) = delete;
    PrintRun& operator=(const PrintRun&) = delete;

    // Reads the job; every value that cannot be read stays empty.
    void load();
    // The rows still to be printed when the job was read.
    int rowCount() const;
    // Merges through this slot's ReplaceText, created at the first merge and released when the run ends;
    // by default the run's own.
    void mergeWith(std::unique_ptr<ReplaceText>& merger) { merger_ = &merger; }
    // Text and HTML pages go here instead of the default printer (benchmarks, tests).
    void printWith(PagePrinter printer) { pagePrinter_ = std::move(printer); }
    // Runs to the end, a stop or a refusal; returns when it is over.
    void run();
    // From any thread: the run ends after the row in progress.
    void stop() { stopRequest_ = true; }
    bool stopRequested() const { return stopRequest_; }

    // The title of a row's print job in the printer's list.
    static QString jobTitle(int sendboxNo, int addressNo);
    // DETAIL_CODE of a row that failed (shown in the send log): its merge failed, nothing printed; the
    // printer refused it.
    static constexpr const char16_t* kMergeFailedCode = u"11100";
    static constexpr const char16_t* kRefusedCode = u"12019";

private:
    struct Job;
    struct LogRow;
    enum class Outcome { Printed, Failed, Refused };
    void readRows();
    Outcome printRow(const LogRow& row, int counted, const QString& printer, QString& reason);
    Outcome printText(const LogRow& row, const QString& printer, QString& reason);
    Outcome printHtml(const LogRow& row, int counted, const QString& printer, QString& reason);
    Outcome printDocument(const LogRow& row, const QString& printer, QString& reason);
    bool printPages(const print::PageSource& pages, const LogRow& row, const QString& printer, QString& reason);
    ReplaceText& merger();
    bool record(int addressNo, Outcome outcome);
    void closeDocument();
    void finish(bool recount);
    void tell(const QString& text);

    db::Connection& book_;
    const int sendboxNo_;
    const Callbacks callbacks_;
    std::unique_ptr<Job> job_;
    PagePrinter pagePrinter_;
    std::unique_ptr<ReplaceText> ownMerger_;
    std::unique_ptr<ReplaceText>* merger_ = &ownMerger_;
    // The Word row's merged copy, closed once its result is recorded.
    std::shared_ptr<office::Document> printedDoc_;
    std::atomic<bool> stopRequest_ = false;
};
