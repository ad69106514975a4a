#pragma once

#include <QString>

#include <functional>

class QDialog;
class QEvent;
class QLabel;
class QObject;
class QPushButton;
class QWidget;
namespace db {
class Connection;
}
namespace grid {
class FlexGrid;
}

// The frame of the condition grid dialogs (the extraction condition editors and the substitution branch
// conditions): the field's label, the grid, 削除 at the left and OK / ｷｬﾝｾﾙ at the right, one entry row
// kept at the end of the grid.
namespace condgrid {

struct Frame {
    QLabel* fieldLabel;
    grid::FlexGrid* conditionGrid;
    QPushButton* okButton;
    QPushButton* cancelButton;  // rejects the dialog
    QPushButton* deleteButton;
};
// Lays the frame out in dialog under the title; the dialog connects OK, 削除 and the grid's click itself.
Frame buildFrame(QDialog* dialog, const QString& title, const QString& label);

// The entry-row rule of one grid. Each routine throws what the callbacks throw.
struct EntryRows {
    grid::FlexGrid* grid;
    int snoColumn;                             // the column of the row's number in its set
    std::function<bool(int row)> isBlank;      // a row with nothing to store
    std::function<void(int sno)> addEntryRow;  // appends an empty row with that number
    std::function<int()> nextSno;              // the first number the stored set has not taken
    std::function<void()> setWidths;

    // A click on a row: a blank row that is not the last leaves the grid (a stored row stays as it is),
    // a filled last row gets an entry row after it. A click on no row is keepEntryRow.
    void click() const;
    // Gives the grid an entry row again when its last row is not blank (or it has none).
    void keepEntryRow() const;
    // Whether event is a press on the grid's empty area below its rows.
    bool pressBelowRows(const QObject* watched, QEvent* event) const;
    // Deletes the current row: its stored row first (deleteStored gets its number), then the grid's row.
    void deleteCurrent(const std::function<void(int sno)>& deleteStored) const;

  private:
    int numberAfterLast(int next) const;
};

// Runs an OK's statements in a savepoint of the dialog's transaction: a failure undoes these statements
// and nothing else, and is shown on dialog. Returns whether they all ran.
bool storeInSavepoint(QWidget* dialog, db::Connection& c, const std::function<void()>& statements);

}  // namespace condgrid
