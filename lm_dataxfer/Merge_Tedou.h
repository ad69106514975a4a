#pragma once

#include "lm_dataxfer/ManualMerge.h"
#include "lm_dataxfer/SplitterTopBottom.h"

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// The manual merge screen: after a merge run, the records it left to the user (right), the addresses
// their keys matched (upper left) and the records added here (lower left). The user adds records as new
// addresses, merges them into chosen candidates, takes additions back, searches the candidates, looks at
// one whole, or saves the incoming records to a file. Closing it while records are still listed asks
// before they are dropped.
class Merge_Tedou : public QDialog {
    Q_OBJECT
public:
    Merge_Tedou(xfer::TransferSession& session, db::Connection& book, const xfer::RunJob& job,
                std::shared_ptr<xfer::MergeLists> lists, QWidget* parent = nullptr);

    xfer::ManualMerge& work() { return work_; }
    xfer::MergeLists& lists() { return work_.lists(); }

    void get_update_stmt(int incoming, int candidate) { work_.get_update_stmt(incoming, candidate); }
    void Err_Syudou_Merge_DataToFile(int incoming) { work_.Err_Syudou_Merge_DataToFile(incoming); }

    // The command states, the colours and the check of the incoming records; closes the screen when none is
    // left. Runs whenever the screen becomes active.
    void activate();
    int rowsCheckedLastTime() const { return checkedLastTime_; }

    // The selected record rows of a list (0-based, ascending).
    static std::vector<int> selectedRows(QTableView* view);

    QLabel* searchLabel;
    QLineEdit* searchEdit;
    QPushButton* searchButton;
    QPushButton* saveButton;
    QPushButton* okButton;
    QTableView* candidateList;  // candidates
    QLabel* splitterBar;
    QTableView* addedList;     // addedRecords
    QPushButton* mergeButton;
    QPushButton* detailButton;
    QPushButton* addButton;
    QPushButton* removeButton;
    QTableView* incomingList;  // heldRecords

    QString LastSearchText;
    int LastSearchRow = 0;  // grid row of the last hit (1 the first record)
    bool SaveFromMerge = false;
    xfer::SplitterTopBottom splitter;

    void onSearch();
    void onDetail();
    void onSave();
    void onOk();
    void onAdd();
    void onMerge();
    void onRemove();

    // Escape and the title bar: the screen alone goes, once held records may be dropped.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void afterChange();
    void selectRowUnderFocus();
    void onCandidateMoved();
    QTableView* makeList(xfer::RowListModel& model, const QString& name, const QRect& place);

    xfer::TransferSession& session_;
    xfer::ManualMerge work_;
    bool activating_ = false;
    int checkedLastTime_ = 0;
};
