#pragma once

#include "lm_dataxfer/AddressWrites.h"
#include "lm_dataxfer/ColumnMap.h"
#include "lm_dataxfer/RunStart.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QWidget;
namespace db {
class Connection;
}

namespace xfer {

class RowListModel;

// What the manual screens share, apart from their windows: the run's mapping and error data file, the
// writer on the book, the check of a record's values and the rejection of one that fails. The run has
// committed before a screen opens; each command of a screen writes in one transaction of its own, so a
// command is done whole or not at all.
class ManualWork {
public:
    // book must be open and outlive the work, as must the session; parent owns the messages.
    ManualWork(TransferSession& session, db::Connection& book, const RunJob& job, QWidget* parent);
    virtual ~ManualWork() = default;

    // What one command did, for its message and the screen's states.
    struct Done {
        int written = 0;
        int rejected = 0;  // values that failed their field's test: in the error data file, off the list
        int refused = 0;   // the book refused a statement: nothing of the record written, it stays listed
        int cut = 0;       // values stored cut to their field's size
        QString reason;    // the book's reason for the last refusal, or why the command wrote nothing
        bool failed = false;  // the command as a whole was undone
    };

    // Before a screen closes: true when it holds no record, or when the user agrees to drop the held ones.
    // Enter::Keeps: the question's default is Cancel, for a screen whose own Enter presses the command that
    // asks (the merge screen's ＯＫ), so that a run of Enters never drops a record.
    enum class Enter { Drops, Keeps };
    bool mayDropHeld(int held, Enter enter) const;

protected:
    // Each row without the mark of a passed check is tested; failing rows get their error line
    // (values(row)) and are removed, the others marked. Returns the rows tested.
    int checkRows(RowListModel& list, const std::function<std::vector<QString>(int)>& valuesOf,
                  const std::function<QStringList(int)>& errorValuesOf);
    // Appends the record's error line, making the file first; the message once per run. False when the
    // line could not be written (then the record must stay listed).
    bool reject(const QStringList& errorValues);
    // Runs the command's statements in one transaction; false, with done.failed and its reason, when the
    // book refused the transaction as a whole (everything undone).
    bool inTransaction(Done& done, const std::function<void()>& statements);
    // A record's write inside the command's transaction, kept until the command has committed.
    struct Write {
        AddressWriter::Result result = AddressWriter::Result::Nothing;
        int cuts = 0;
    };
    // The write the writer has just done.
    Write lastWrite(AddressWriter::Result result) const { return {result, writer_.lastCuts()}; }
    // Counts a record's write in done; true when it leaves the list: written, or rejected with its error
    // line (rejectRow writes it).
    bool settle(const Write& write, Done& done, const std::function<bool()>& rejectRow);
    // Throws once the book has ended the command's transaction by itself: later statements would each
    // stand on their own.
    void stillInTransaction() const;
    // The message after a command whose book refused something or that stored values cut; what: the
    // command ("追加").
    void reportDone(const Done& done, const QString& what) const;

    TransferSession& session_;
    db::Connection& book_;
    const RunJob job_;
    ColumnMap map_;
    AddressWriter writer_;
    QWidget* parent_;
};

}  // namespace xfer
