#pragma once

#include "lm_substedit/lm_substedit_export.h"
#include "substitution/ReplaceStore.h"
#include "windowparts/CondGridFrame.h"
#include "windowparts/DialogTransaction.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class replace_create;
namespace grid {
class FlexGrid;
}

// The frame the substitution editor's condition grids share "置換条件の設定": the field's name, the grid of
// one condition set, OK / ｷｬﾝｾﾙ / 削除, one entry row kept at the end, and one transaction from the
// window's making to its close, committed only by an accepted OK. Closing makes the editor rebuild its tree.
class LM_SUBSTEDIT_EXPORT r_cond_editor : public QDialog {
    Q_OBJECT
  public:
    ~r_cond_editor() override;

    bool committed = false;
    QLabel* fieldLabel;
    grid::FlexGrid* conditionGrid;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* deleteButton;

    void onGridClick();
    void onDelete();
    // Fills the grid from the stored rows of the set, sets the editor's cond_mode and appends the entry row.
    void load();

  protected:
    r_cond_editor(replace_create& editor, const QString& name);  // throws db::Error when no transaction begins
    void done(int result) override;

    virtual QString kindLetter() const = 0;
    virtual bool isBlank(int row) const = 0;  // a row a click removes when it is not the last
    virtual void addRow(int sno, const ReplaceCond* stored) = 0;  // nullptr: an entry row
    virtual void setColumns() = 0;
    virtual void setWidths() = 0;
    QString cell(int row, int col) const;
    int snoOf(int row) const;
    // A condition row of the set and the dialog's kind, numbered as the grid row; values still empty.
    ReplaceCond rowOf(int row) const;
    // Runs an OK's statements inside a savepoint, adds the new branch when the dialog was opened on a field
    // test; false, after a message, when one failed (nothing of this OK stays).
    bool store(const std::function<void()>& statements);
    // After a store: commits and closes, or stays open after its message, by what the grid holds.
    void finish();

    replace_create& editor_;

  private:
    void keepEntryRow();
    bool eventFilter(QObject* watched, QEvent* event) override;
    condgrid::EntryRows rows_;
    DialogTransaction transaction_;
};
