#pragma once

#include "lm_dataxfer/AddressWrites.h"
#include "lm_dataxfer/BookKeys.h"
#include "lm_dataxfer/ColumnMap.h"
#include "lm_dataxfer/RunLists.h"
#include "lm_dataxfer/RunStart.h"
#include "platform/forms/MessageBox.h"

#include <QElapsedTimer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace db {
class Connection;
}
namespace sources {
class SourceReader;
}

namespace xfer {

// The automatic part of a merge or import run, without a window: reads every record of every source
// (text files, and each sheet of a workbook) inside one transaction on the book, sorts each record by
// its key fields into the lists of the manual screens, writes the records it can settle by itself and
// commits; Stop rolls everything back. Progress, messages and the event loop go through callbacks.
// The book's key fields are read once per run into memory (BookKeys); records held back for equal keys
// are grouped by their key values. Memory stays bounded whatever the sources' size: the first pass keeps
// only the records held back and a 64-bit hash of each other record's key cells; a second pass reads the
// sources again and writes each record whose key cells no other record repeats. Every pass reads a text
// file through the descriptor its scan opened; a file changed in place meanwhile stops the run (rolled back).
class TransferRun {
public:
    struct Progress {
        qint64 recordsRead = 0;  // records read in the run
        qint64 value = 0;        // records read from the current source (then written)
        qint64 maximum = 0;      // records of the current source
    };
    struct Callbacks {
        std::function<void(const QString& path)> source;  // a source is being opened
        std::function<void(const Progress&)> progress;
        std::function<void(const QString& text, forms::Icon icon)> message;  // OK only; returns when answered
        // Lets the window live: with input true Stop can be pressed; false only repaints.
        std::function<void(bool input)> serve;
    };
    enum class Outcome {
        Completed,  // committed
        Stopped,    // Stop: rolled back
        Failed,     // the book refused the run as a whole: rolled back
        Changed,    // a source changed while the run read it: rolled back, nothing listed
    };

    // book must be open and outlive the run.
    TransferRun(TransferSession& session, db::Connection& book, RunJob job, Callbacks callbacks);
    ~TransferRun();

    // Start_Merge or Start_Import by the job's mode; returns when the run is over.
    Outcome run();
    // The run stops at its next record while the sources are read (the write phase runs to its end).
    // A Stop before the first record counts too.
    void stop() {
        RunActive = false;
        stopRequested_ = true;
    }
    // How often the run lets the window handle its events (milliseconds; 0: at every record).
    void setServeInterval(int ms) { serveEveryMs_ = ms; }

    std::shared_ptr<MergeLists> mergeLists() const { return merge_; }
    std::shared_ptr<ImportLists> importLists() const { return import_; }

    bool RunActive = false;
    bool RunFinished = false;  // the run was stopped or failed (merge), or has ended (import)
    bool ErrorReported = false;
    qint64 AddressCounter = 0;  // the last address number given (import)
    qint64 RecordsRead = 0;

    // What the end message reports.
    qint64 rejectedRecords() const { return rejected_; }  // records that failed a field's test
    qint64 refusedRecords() const { return refused_; }    // records whose statements the book refused
    qint64 lostLines() const { return lostLines_; }       // records whose error line could not be written
    const QStringList& unreadableSources() const { return unreadable_; }
    // Values stored cut to their field's size; 0 when the run was rolled back.
    qint64 cutValues() const { return cuts_; }
    // The source values the run has read (each pass counts).
    qint64 valuesRead() const;

private:
    Outcome Start_Merge();
    Outcome Start_Import();
    std::optional<Outcome> readInTransaction();
    // How a pass over the sources ended.
    enum class Pass {
        Done,
        Stopped,   // Stop was pressed (first pass)
        Changed,   // a source changed since its scan (changeText_ says which and how)
        BookLost,  // the book ended the transaction
    };
    Pass readSources();
    // Every record of the table as cells; the first pass serves the window (Stop) and counts progress.
    Pass readTable(sources::SourceReader& reader, bool hasHeader, bool firstPass);
    // False, with changeText_ set, when the source's file (or any source's) is not as its scan found it.
    bool asScanned(const sources::SourceReader& reader);
    bool allAsScanned();
    // The current record's cells up to the last its line or row holds; for the names line read as a record,
    // every field's name as a value.
    static void readCells(const sources::SourceReader& reader, bool namesLine, std::vector<QString>& cells);
    void classifyForMerge(const std::vector<QString>& cells);
    void classifyForImport(const std::vector<QString>& cells);
    void writeForMerge(const std::vector<QString>& cells);
    void writeForImport(const std::vector<QString>& cells);
    quint64 keyHash(const std::vector<QString>& cells, size_t seed) const;
    bool repeatedKey(quint64 hash) const;
    void holdRepeated(const std::vector<QString>& cells, quint64 hash, int addressNo);
    QStringList mappedValues(const std::vector<QString>& cells) const;
    void visitCandidate(int addressNo);
    Pass settleRepeated();
    void orderCandidates();
    // The record's candidate addresses; none when the look-up failed.
    const std::vector<int>* candidates(const std::vector<QString>& cells) const;
    bool addCandidate(int addressNo);
    Pass single_merge();
    Pass single_import();
    Pass writePass();
    void execute_merge(int addressNo, const std::vector<QString>& cells);
    void execute_insert(const std::vector<QString>& cells);
    void settle(AddressWriter::Result result, const std::function<QStringList()>& errorValues);
    void afterWrite();
    void loadKeys();
    Outcome cancel();
    Outcome fail(const QString& reason);
    Outcome sourceChanged();
    Outcome complete(const QString& done);
    void serve(bool input);
    void showProgress();

    TransferSession& session_;
    db::Connection& book_;
    const RunJob job_;
    const Callbacks callbacks_;
    ColumnMap map_;
    QStringList keyAttrs_;
    bool keysUsable_ = false;
    BookKeys bookKeys_;
    std::unique_ptr<AddressWriter> writer_;
    std::shared_ptr<MergeLists> merge_;
    std::shared_ptr<ImportLists> import_;
    // The tables read, in order, on readers kept open for the second pass.
    struct TableRead {
        size_t reader = 0;
        QString sheet;  // a workbook's; empty for a text file
        bool hasHeader = false;
        quint64 firstPlace = 0;  // the second pass's count of records read before it
    };
    std::vector<std::unique_ptr<sources::SourceReader>> readers_;  // closed when the run is over
    std::vector<TableRead> tables_;
    qint64 valuesReleased_ = 0;  // values read through the readers closed
    // First pass: the key hash of every record to write; then only the hashes that occur twice or more.
    std::vector<quint64> keyHashes_;
    size_t repeatedRecords_ = 0;  // records of the first pass whose hash occurs twice or more
    size_t keySeeds_[2] = {};     // the run's own, so that no list can be made whose keys collide
    // Second pass: records whose key hash repeats, settled once all are known: equal key cells (equal in
    // two hashes of 64 bits) are held back, the others written. Each is kept as where it is found again
    // (the how-manyth record of the pass it is) and read there once more, so that a run holding back
    // millions of short records costs little beside its rows in the list.
    struct Repeated {
        quint64 key[2] = {};
        quint64 place = 0;  // the records the second pass read before it, over every table
    };
    std::vector<Repeated> repeated_;
    std::vector<int> repeatedAddresses_;  // merge: each one's address
    quint64 recordPlace_ = 0;             // the second pass's record, as Repeated::place
    QHash<int, int> candidateRows_;  // candidates row of each candidate address
    std::vector<int> candidateOrder_;  // the candidates' addresses in the order the records name them
    QSet<int> candidateSeen_;
    std::vector<int> merged_;          // addresses the run merged into
    mutable std::vector<QVariant> keyValues_;  // the record being looked up, kept for its capacity
    int gridColumns_ = 0;
    int tableFields_ = 0;  // of the table being read
    qint64 runningNo_ = 0;
    qint64 replacedLines_ = 0;  // error lines written with "?" for characters CP932 lacks
    Progress progress_;
    QElapsedTimer lastServe_;
    int serveEveryMs_ = 20;
    bool stopRequested_ = false;
    qint64 rejected_ = 0, refused_ = 0, lostLines_ = 0, cuts_ = 0;
    QStringList unreadable_;
    QStringList unreadableLines_;  // each unreadable source with the reader's reason
    QString changeText_;           // the source that changed, and how
};

}  // namespace xfer
