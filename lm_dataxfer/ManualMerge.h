#pragma once

#include "lm_dataxfer/ManualWork.h"
#include "lm_dataxfer/RunLists.h"

#include <memory>

namespace xfer {

// The commands of the manual merge screen over the lists the merge run left: the check of the incoming
// records, add as new addresses, merge into candidates, take additions back. Rows are the lists' record
// rows (0-based), each command's selection in ascending order.
class ManualMerge : public ManualWork {
public:
    ManualMerge(TransferSession& session, db::Connection& book, const RunJob& job,
                std::shared_ptr<MergeLists> lists, QWidget* parent);

    MergeLists& lists() { return *lists_; }

    // check_all_rows: incoming records whose values fail their field's test go to the error data file and
    // leave heldRecords. Only records not checked before are tested; returns how many were.
    int check_all_rows();
    // Add: each record a new address numbered on from SEQNO.ADDRESS, listed in addedRecords and taken off heldRecords.
    Done add(const std::vector<int>& incoming);
    // Merge: the i-th incoming record into the i-th candidate, as far as both selections go; the merged
    // records leave heldRecords, the candidates stay (and show the values written).
    Done merge(const std::vector<int>& incoming, const std::vector<int>& candidates);
    // Remove: the additions are deleted from the book and their records go back to the end of heldRecords.
    Done remove(const std::vector<int>& added);

    // get_update_stmt: writes the record's overwrite fields into the candidate's address.
    AddressWriter::Result get_update_stmt(int incoming, int candidate);
    // Err_Syudou_Merge_DataToFile: the record's error line (its mapped values).
    bool Err_Syudou_Merge_DataToFile(int incoming);

    // The record's values by source column, as the writer takes them.
    std::vector<QString> valuesOf(int incoming) const;

private:
    QStringList errorValues(int incoming) const;
    int candidateColumnOf(const QString& fieldId) const;

    std::shared_ptr<MergeLists> lists_;
};

// The text colour of an incoming record by its mark.
QColor incomingColor(const QString& mark);

}  // namespace xfer
