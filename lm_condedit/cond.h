#pragma once

#include "lm_condedit/NameCommentFields.h"

#include "platform/db/Connection.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace condrows {
struct SetRow;
}
class range_cond;
namespace grid {
class FlexGrid;
}

// The condition set window: the set's name and comment, and the address fields with the texts of
// their conditions. The value editors it opens store the conditions themselves, on its connection.
// One window, kept by the library.
class cond : public QDialog, public NameCommentFields {
    Q_OBJECT
public:
    static cond& instance();

    db::Connection conn;   // opened by folderClass for one call; the value editors use it too
    int f_folder_no = 0;   // the node given to set_cond; after OK in create mode, the new set
    int f_select_no = 0;   // the set being edited
    int sql_mode = 0;      // 1 create, 2 modify
    QString cond_title;    // the name OK stored, as typed; "" until then
    bool cond_mode = false;  // the field opened last had conditions of its editor's kind

    // Adds the grid row of one condition before grid row i, or at the end when i is negative.
    // False (after its message) when the row has no text to show.
    bool show_naiyo(const condrows::SetRow& rs_method, int i);
    void show_field();
    void show_all();
    // Fills the grid again: only the conditions while conditionsOnlyCheck is ticked, else every field.
    void refreshGrid();
    void delete_cond(int i);
    // False (after its message) when node i has no row: the window is then not to be shown.
    bool set_cond(int i);
    int getfrom_seqno(const QString& f);
    void update_seqno(const QString& f);

    // Opens the value editor of the current row's field.
    void openValueEditor();

    QLabel* andNoteLabel;
    grid::FlexGrid* fieldGrid;
    QCheckBox* conditionsOnlyCheck;
    QPushButton* setConditionButton;

private:
    cond();
    void show_check_list();
    void mergeFieldNames();
    void onOk();

    // What the dispatch hands a value editor.
    struct EditorRequest {
        QString fieldId;
        QString fieldName;
        int sno = 0;  // the number a new row gets; for yes/no, the number of the field's row
    };
    void editTextConditions(const EditorRequest& request);
    void editDateConditions(const EditorRequest& request);
    void editNumberConditions(const EditorRequest& request);
    void editYesNoCondition(const EditorRequest& request);
    void editRanges(range_cond& editor, const EditorRequest& request);

    bool fillRefused_ = false;  // a row of an unknown kind stopped the last fill
};
