#pragma once

#include "lm_contentedit/lm_contentedit_export.h"

#include <QDialog>

class QLabel;
class QPushButton;
class content;
namespace grid {
class FlexGrid;
}

// The attachment list of the item being edited: files are added and marked for removal in the list,
// and OK stores the list as the item's attachment group, inside the editor's transaction.
class LM_CONTENTEDIT_EXPORT importfile : public QDialog {
    Q_OBJECT
public:
    // Reads the item's group (or takes the next free number) and its files. Throws db::Error.
    importfile(content& library, QWidget* parent);

    int f_attach_no = 0;  // the group the list is stored as

    QLabel* promptLabel;
    grid::FlexGrid* fileGrid;  // columns: attach_no, seqno (hidden), 削除 (tick box), ファイル名
    QPushButton* addButton;
    QPushButton* removeButton;
    QPushButton* okButton;
    QPushButton* cancelButton;

private:
    void addFile(const QString& path);
    bool refusedAsInUse(const QString& path);
    void onAdd();
    void onRemove();
    void onOk();

    content& library_;
};
