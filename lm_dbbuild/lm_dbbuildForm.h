#pragma once

#include "addressbook/TableBuilder.h"
#include "lm_dbbuild/lm_dbbuild_export.h"
#include "platform/forms/MessageBox.h"

#include <QDialog>
#include <QList>
#include <QString>

class FieldGrid;
class QFrame;
class QKeyEvent;
class QLabel;
class QPushButton;
class QTreeWidgetItem;

namespace tree {
class TreeView;
}

// The database creation wizard: the fields of a new book, taken from the templates or typed, or the
// fields added to an existing book. One window, kept by the library; makeDB shows it.
class LM_DBBUILD_EXPORT lm_dbbuildForm : public QDialog {
    Q_OBJECT

    TableBuilder builder_;  // first: the state names below refer to it

public:
    static lm_dbbuildForm& instance();
    ~lm_dbbuildForm() override;

    // Set by CreateDatabase.
    QString& DbFileName;
    QString BaseConnStr;
    QString& DbPassword;

    bool& TablesBuilt;  // the file holds the tables; a file made here is deleted at closing unless so
    bool LoadFailed = false;
    bool& BuildFailed;
    QString& CurrentFieldId;

    // The window's load, activation and unload: makeDB runs them around showing it.
    void load();
    void activate();
    void unload();

    // Rebuilds the template tree from the base database of that connection string. Throws db::Error.
    void createTree(const QString& DBStr);
    // Fills the grid with the fields of an existing book, as loaded rows. Throws db::Error.
    void LoadExistingFields(const QString& filename);
    void CreateDB(const QString& filename);
    void MakeTables(const QString& filename);

    // The grid's rows as the build and the OK checks read them.
    QList<FieldGridRow> fieldRows() const;

    QFrame* introPanel;
    QLabel* introLabel;
    FieldGrid* fieldGrid;
    tree::TreeView* templateTree;
    QPushButton* useTemplatesButton;
    QPushButton* removeRowsButton;
    QPushButton* upButton;
    QPushButton* downButton;
    QPushButton* addFieldButton;
    QPushButton* editTemplatesButton;
    QPushButton* okButton;
    QPushButton* cancelButton;

protected:
    void showEvent(QShowEvent* event) override;

private:
    lm_dbbuildForm();
    void layOut();
    bool dropsKey(const QKeyEvent* key, const QWidget* focus) const;
    void message(const QString& text, forms::Icon icon = forms::Icon::None);

    // Field grid (lm_dbbuildFormGrid.cpp).
    void InitFieldGrid();
    void RenumberRows();
    void fitColumns();
    int insertionRow() const;
    bool isNewRow(int row) const;
    void setImeList(int row);
    void onRowsSelected();
    void onBeforeEdit(int row, int col, bool* cancel);
    void onEditKey(int row, int col, int key);
    void onAfterEdit(int row, int col);
    void onUp();
    void onDown();
    void onRemove();
    void onAddField();

    // Template tree (lm_dbbuildFormTree.cpp).
    void onTemplateClicked(QTreeWidgetItem* node);
    void onUse();

    // OK and the template editor (lm_dbbuildForm.cpp).
    void onOk();
    void onEditTemplates();

    bool createdHere_ = false;  // the file did not exist before this opening
};
