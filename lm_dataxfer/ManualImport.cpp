/*
 * Carries out the manual import commands on the held-record list it shares with the import run.
 * Column 0 holds the tick ("-1" when ticked), column 1 the mark, and the source values start at
 * column 2. import writes every ticked record inside one transaction, numbering on from
 * SEQNO.ADDRESS. Outside the transaction it settles each write, removes the rows that leave and
 * recolours the rest. remove drops the ticked rows without writing anything.
 */
#include "lm_dataxfer/ManualImport.h"

#include "platform/db/Connection.h"

using namespace Qt::StringLiterals;

namespace xfer {

// Red for 重, blue for any other mark.
QColor heldColor(const QString& mark) { return mark == u"重" ? QColor(255, 0, 0) : QColor(0, 125, 255); }

ManualImport::ManualImport(TransferSession& session, db::Connection& book, const RunJob& job,
                            std::shared_ptr<ImportLists> lists, QWidget* parent)
    : ManualWork(session, book, job, parent), lists_(std::move(lists)) {}

std::vector<QString> ManualImport::valuesOf(int row) const {
    std::vector<QString> values(job_.mapping.size());
    // Only as many values as the mapping has rows are taken, starting at column 2.
    for (size_t i = 0; i < values.size(); ++i) values[i] = lists_->heldRecords.cell(row, int(i) + 2);
    return values;
}

QStringList ManualImport::errorValues(int row) const { return lists_->heldRecords.row(row).mid(2); }

bool ManualImport::Err_Syudou_Import_DataToFile(int row) { return reject(errorValues(row)); }

bool ManualImport::isTicked(int row) const { return lists_->heldRecords.cell(row, 0) == u"-1"; }

int ManualImport::check_all_rows() {
    return checkRows(
        lists_->heldRecords, [this](int r) { return valuesOf(r); }, [this](int r) { return errorValues(r); });
}

void ManualImport::recolour() {
    RowListModel& held = lists_->heldRecords;
    for (int r = 0; r < held.rows(); ++r) held.setRowColor(r, heldColor(held.cell(r, 1)));
}

ManualWork::Done ManualImport::import() {
    Done done;
    RowListModel& held = lists_->heldRecords;
    std::vector<int> ticked;
    for (int r = 0; r < held.rows(); ++r)
        if (isTicked(r)) ticked.push_back(r);
    std::vector<Write> writes(ticked.size());
    qint64 counter = 0;
    // When the transaction fails, done already carries the outcome, and the list and
    // ManualAddressCounter are left untouched.
    if (!inTransaction(done, [&] {
            counter = readAddressCounter(book_);
            for (size_t i = 0; i < ticked.size(); ++i) {
                ++counter;  // a record that fails still uses its number up
                writes[i] = lastWrite(writer_.addAddress(int(counter), valuesOf(ticked[i])));
                stillInTransaction();
                if (writes[i].result == AddressWriter::Result::Refused) done.reason = writer_.lastError();
            }
            // Stored once after the loop. The stored value includes the numbers used by refused
            // records, so with counter 100 and three ticked records 103 is stored.
            book_.execute(u"update seqno set address=?"_s, {counter});
        }))
        return done;
    // Kept only after the transaction has succeeded.
    ManualAddressCounter = counter;
    std::vector<bool> leaving(size_t(held.rows()), false);
    for (size_t i = 0; i < ticked.size(); ++i) {
        const int r = ticked[i];
        // Passes the error-file write for settle to use for this row, and records whether the row
        // leaves.
        leaving[size_t(r)] = settle(writes[i], done, [&] { return Err_Syudou_Import_DataToFile(r); });
    }
    // Rows are removed together by flag after every write is settled, so the row numbers in ticked
    // stay valid until then.
    held.removeFlagged(leaving);
    recolour();
    reportDone(done, u"インポート"_s);
    return done;
}

void ManualImport::remove() {
    RowListModel& held = lists_->heldRecords;
    std::vector<bool> leaving(size_t(held.rows()), false);
    // Each ticked row is flagged, and all are removed in one pass.
    for (int r = 0; r < held.rows(); ++r) leaving[size_t(r)] = isTicked(r);
    held.removeFlagged(leaving);
    recolour();
}

}  // namespace xfer
