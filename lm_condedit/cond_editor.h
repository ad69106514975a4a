#pragma once

#include "windowparts/CondGridFrame.h"
#include "windowparts/DialogTransaction.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class cond;
namespace grid {
class FlexGrid;
}

// The frame the grid editors share: label, grid, OK / ｷｬﾝｾﾙ / 削除, one entry row kept at the end,
// and one transaction on the condition set window's connection from the window's making to its close,
// committed only by an accepted OK.
class cond_editor : public QDialog {
    Q_OBJECT
public:
    ~cond_editor() override;

    bool committed = false;
    QString field_id;  // the field edited, given by the dispatch

    void onGridClick();
    void onDelete();

    QLabel* fieldLabel;
    grid::FlexGrid* conditionGrid;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* deleteButton;

protected:
    cond_editor(cond& owner, const QString& name);  // throws db::Error when no transaction can begin

    void done(int result) override;  // the unload step
    bool eventFilter(QObject* watched, QEvent* event) override;

    // A row a click removes when it is not the last; a last row that is not blank gets an entry row after it.
    virtual bool isBlank(int row) const = 0;
    virtual void addEntryRow(int sno) = 0;
    virtual void setWidths() = 0;
    QString cell(int row, int col) const;

    // Runs an OK's deletes and inserts in a savepoint; false, after a message, when one failed.
    bool store(const std::function<void()>& statements);
    // After a store: commits and closes, or stays open after its message, by what the grid holds.
    void finish();

    cond& owner_;

private:
    void keepEntryRow();

    condgrid::EntryRows rows_;
    DialogTransaction transaction_;
};
