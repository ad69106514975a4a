/*
 * Runs the manual merge screen's commands over the shared MergeLists. heldRecords holds incoming
 * records still to handle. addedRecords holds those added as new addresses, with the number in
 * front. candidates holds addresses, with the address number in column 0. Each command writes
 * inside ManualWork::inTransaction and changes the lists only after commit, removing the leaving
 * rows in one pass. Records the writer rejects go to the error data file through reject, and
 * refused ones stay listed.
 */
#include "lm_dataxfer/ManualMerge.h"

#include "platform/db/Connection.h"

#include <QDate>

using namespace Qt::StringLiterals;

namespace xfer {

// A mark equal to "重" gives red text (255, 0, 0); every other mark gives blue (0, 125, 255).
QColor incomingColor(const QString& mark) { return mark == u"重" ? QColor(255, 0, 0) : QColor(0, 125, 255); }

ManualMerge::ManualMerge(TransferSession& session, db::Connection& book, const RunJob& job,
                          std::shared_ptr<MergeLists> lists, QWidget* parent)
    : ManualWork(session, book, job, parent), lists_(std::move(lists)) {}

// One slot per mapping row: heldRecords column m + 1 fills the slot of the m-th mapped column
// (column 0 is skipped), and unmapped slots stay empty. With MappedColumns {0, 2} and three
// mapping rows, slot 0 gets cell 1, slot 2 gets cell 2 and slot 1 stays empty.
std::vector<QString> ManualMerge::valuesOf(int incoming) const {
    std::vector<QString> values(job_.mapping.size());
    for (size_t m = 0; m < map_.MappedColumns.size(); ++m)
        values[size_t(map_.MappedColumns[m])] = lists_->heldRecords.cell(incoming, int(m) + 1);
    return values;
}

// Drops the row's first and last columns: with five columns it returns cells 1 to 3.
QStringList ManualMerge::errorValues(int incoming) const {
    const QStringList& row = lists_->heldRecords.row(incoming);
    return row.mid(1, lists_->heldRecords.columns() - 2);
}

bool ManualMerge::Err_Syudou_Merge_DataToFile(int incoming) { return reject(errorValues(incoming)); }

int ManualMerge::check_all_rows() {
    return checkRows(
        lists_->heldRecords, [this](int r) { return valuesOf(r); }, [this](int r) { return errorValues(r); });
}

// Numbers come from the stored counter, one per selected record in order, and the counter written
// back is the last number handed out. With the counter at 100 and three records, they get 101, 102
// and 103, and SEQNO.ADDRESS becomes 103 even if 102 was refused.
ManualWork::Done ManualMerge::add(const std::vector<int>& incoming) {
    Done done;
    std::vector<int> addedNo(incoming.size(), 0);
    std::vector<Write> writes(incoming.size());
    if (!inTransaction(done, [&] {
            qint64 counter = readAddressCounter(book_);
            for (size_t i = 0; i < incoming.size(); ++i) {
                ++counter;  // a record that fails still uses its number up
                addedNo[i] = int(counter);
                writes[i] = lastWrite(writer_.addAddress(addedNo[i], valuesOf(incoming[i])));
                // Checked after each record, so a transaction the book dropped ends the command
                // before more statements run outside it.
                stillInTransaction();
                if (writes[i].result == AddressWriter::Result::Refused) done.reason = writer_.lastError();
            }
            book_.execute(u"update seqno set address=?"_s, {counter});
        }))
        return done;
    // Flags are indexed by heldRecords row and applied after the loop, so r names the same record
    // throughout.
    std::vector<bool> leaving(size_t(lists_->heldRecords.rows()), false);
    for (size_t i = 0; i < incoming.size(); ++i) {
        const int r = incoming[i];
        leaving[size_t(r)] = settle(writes[i], done, [&] { return Err_Syudou_Merge_DataToFile(r); });
        // Only written records, including ones with nothing to write, enter addedRecords, checked
        // and with their new number in front; rejected ones only leave heldRecords, refused ones
        // stay.
        if (writes[i].result == AddressWriter::Result::Written || writes[i].result == AddressWriter::Result::Nothing) {
            lists_->addedRecords.addRow(QStringList{QString::number(addedNo[i])} + lists_->heldRecords.row(r));
            lists_->addedRecords.setChecked(lists_->addedRecords.rows() - 1);
        }
    }
    lists_->heldRecords.removeFlagged(leaving);
    reportDone(done, u"追加"_s);
    return done;
}

// Finds the field by id, ignoring case, then the first candidates header column from 1 holding its
// name; -1 when either is missing.
int ManualMerge::candidateColumnOf(const QString& fieldId) const {
    for (const FieldRow& f : job_.fields) {
        if (f.id.compare(fieldId, Qt::CaseInsensitive) != 0) continue;
        const QStringList& header = lists_->candidates.header();
        for (int c = 1; c < header.size(); ++c)
            if (header[c] == f.name) return c;
        return -1;
    }
    return -1;
}

AddressWriter::Result ManualMerge::get_update_stmt(int incoming, int candidate) {
    // Column 0 of the candidate row holds the number of the address that is overwritten.
    const int addressNo = lists_->candidates.cell(candidate, 0).toInt();
    std::vector<FieldPiece> written;
    const AddressWriter::Result result = writer_.overwriteAddress(addressNo, valuesOf(incoming), &written);
    QStringList row = lists_->candidates.row(candidate);
    // Each piece the writer reports is shown in its field's column; a piece whose field has no
    // column is skipped, and a row shorter than the column is padded with empty cells.
    for (const FieldPiece& p : written) {
        const int c = candidateColumnOf(p.fieldId);
        if (c < 0) continue;
        while (row.size() <= c) row.append(QString());
        // The cell shows what was written with each quote doubled.
        row[c] = QString(p.text).replace(u"'"_s, u"''"_s);
    }
    lists_->candidates.setRow(candidate, row);
    return result;
}

ManualWork::Done ManualMerge::merge(const std::vector<int>& incoming, const std::vector<int>& candidates) {
    Done done;
    // Pairs go by position: with three incoming and two candidates, only the first two incoming
    // records are merged and the third stays listed.
    const size_t pairs = std::min(incoming.size(), candidates.size());
    std::vector<Write> writes(pairs);
    // Copied before any write because get_update_stmt changes the shown rows as it goes; if the
    // transaction fails they are put back so the list matches the unchanged book.
    const std::vector<QStringList> shownBefore = [&] {
        std::vector<QStringList> rows;
        for (size_t i = 0; i < pairs; ++i) rows.push_back(lists_->candidates.row(candidates[i]));
        return rows;
    }();
    if (!inTransaction(done, [&] {
            for (size_t i = 0; i < pairs; ++i) {
                writes[i] = lastWrite(get_update_stmt(incoming[i], candidates[i]));
                stillInTransaction();
                const AddressWriter::Result result = writes[i].result;
                if (result == AddressWriter::Result::Refused) done.reason = writer_.lastError();
                // A merged address gets today's date as its update date, also when the writer had
                // nothing to write.
                if (result == AddressWriter::Result::Written || result == AddressWriter::Result::Nothing)
                    book_.execute(u"update address_info set update_date=? where address_no=?"_s,
                                  {QDate::currentDate(), lists_->candidates.cell(candidates[i], 0).toInt()});
            }
        })) {
        for (size_t i = 0; i < pairs; ++i) lists_->candidates.setRow(candidates[i], shownBefore[i]);
        return done;
    }
    std::vector<bool> leaving(size_t(lists_->heldRecords.rows()), false);
    for (size_t i = 0; i < pairs; ++i) {
        const int r = incoming[i];
        leaving[size_t(r)] = settle(writes[i], done, [&] { return Err_Syudou_Merge_DataToFile(r); });
    }
    lists_->heldRecords.removeFlagged(leaving);
    reportDone(done, u"マージ"_s);
    return done;
}

ManualWork::Done ManualMerge::remove(const std::vector<int>& added) {
    Done done;
    // An empty selection returns an all-zero Done without opening a transaction.
    if (added.empty()) return done;
    if (!inTransaction(done, [&] {
            for (int r : added) {
                const int addressNo = lists_->addedRecords.cell(r, 0).toInt();
                // Both the ADDRESS row and its ADDRESS_INFO row are deleted by the number in
                // column 0.
                book_.execute(u"DELETE FROM ADDRESS WHERE ADDRESS_NO=?"_s, {addressNo});
                book_.execute(u"DELETE FROM ADDRESS_INFO WHERE ADDRESS_NO=?"_s, {addressNo});
            }
        }))
        return done;
    std::vector<bool> leaving(size_t(lists_->addedRecords.rows()), false);
    for (int r : added) {
        // Dropping column 0, the address number, gives back the record as heldRecords held it,
        // whose first cell is the mark for its colour.
        const QStringList row = lists_->addedRecords.row(r).mid(1);
        lists_->heldRecords.addRow(row, incomingColor(row.value(0)));
        lists_->heldRecords.setChecked(lists_->heldRecords.rows() - 1);
        leaving[size_t(r)] = true;
        // Each returned record counts as written; a removal shows no closing message.
        ++done.written;
    }
    lists_->addedRecords.removeFlagged(leaving);
    return done;
}

}  // namespace xfer
