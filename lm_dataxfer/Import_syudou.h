#pragma once

#include "lm_dataxfer/ManualImport.h"

#include <QDialog>

#include <memory>

class QPushButton;
class QTableView;

// The manual import screen: the records an import held back ("重" their keys are in the book, "イン" they
// repeat in the run). The user ticks records and imports them as new addresses or drops them, or saves
// the list as a file for a later merge. It is the last window of an import: closing it ends the chain;
// while records are still listed it asks before they are dropped.
class Import_syudou : public QDialog {
    Q_OBJECT
public:
    Import_syudou(xfer::TransferSession& session, db::Connection& book, const xfer::RunJob& job,
                  std::shared_ptr<xfer::ImportLists> lists, QWidget* parent = nullptr);

    xfer::ManualImport& work() { return work_; }
    xfer::ImportLists& lists() { return work_.lists(); }

    void Err_Syudou_Import_DataToFile(int row) { work_.Err_Syudou_Import_DataToFile(row); }

    // The check of the records and, with none left, the close. Runs whenever the screen becomes active.
    void activate();
    int rowsCheckedLastTime() const { return checkedLastTime_; }

    QTableView* heldList;  // heldRecords
    QPushButton* importButton;
    QPushButton* removeButton;
    QPushButton* saveButton;
    QPushButton* closeButton;

    bool SaveFromImport = false;

    void onImport();
    void onRemove();
    void onSave();
    void onClose();

    // Escape and the title bar, once held records may be dropped.
    void reject() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyCommandStates();

    xfer::TransferSession& session_;
    xfer::ManualImport work_;
    bool activating_ = false;
    int checkedLastTime_ = 0;
};
