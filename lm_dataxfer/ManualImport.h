#pragma once

#include "lm_dataxfer/ManualWork.h"
#include "lm_dataxfer/RunLists.h"

#include <memory>

namespace xfer {

// The commands of the manual import screen over the list the import run held back: the check of the
// records, the import of the ticked ones as new addresses, dropping the ticked ones. Rows are the list's
// record rows (0-based).
class ManualImport : public ManualWork {
public:
    ManualImport(TransferSession& session, db::Connection& book, const RunJob& job,
                 std::shared_ptr<ImportLists> lists, QWidget* parent);

    ImportLists& lists() { return *lists_; }

    // check_all_rows: records whose values fail go to the error data file and leave the list. Only
    // records not checked before are tested; returns how many were.
    int check_all_rows();
    // Import: every ticked record a new address numbered on from SEQNO.ADDRESS (ManualAddressCounter),
    // then off the list.
    Done import();
    // Remove: the ticked records leave the list; nothing is written.
    void remove();

    bool isTicked(int row) const;
    // Err_Syudou_Import_DataToFile: the record's error line (every source value).
    bool Err_Syudou_Import_DataToFile(int row);

    qint64 ManualAddressCounter = 0;

private:
    std::vector<QString> valuesOf(int row) const;
    QStringList errorValues(int row) const;
    void recolour();

    std::shared_ptr<ImportLists> lists_;
};

// The text colour of a held-back record by its mark.
QColor heldColor(const QString& mark);

}  // namespace xfer
