#pragma once

#include "MessageBox.h"
#include "TableBuilder.h"
#include "lm_dbbuild_export.h"

#include <QDialog>
#include <QList>
#include <QString>

class FieldGrid;
class QFrame;
class QKeyEvent;
class QLabel;
class QPushButton;
class QTreeWidgetItem;

namespace grid {
class FlexGrid;
}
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
    void Form_Load();
    void Form_Activate();
    void Form_Unload();

    // Rebuilds the template tree from the base database of that connection string. Throws db::Error.
    void createTree(const QString& DBStr);
    // Fills the grid with the fields of an existing book, as loaded rows. Throws db::Error.
    void LoadExistingFields(const QString& filename);
    void CreateDB(const QString& filename);
    void MakeTables(const QString& filename);

    // The grid's rows as the build and the OK checks read them.
    QList<FieldGridRow> fieldRows() const;

    QFrame* Picture1;
    QLabel* Label1;
    grid::FlexGrid* fg1;
    tree::TreeView* SSTree1;
    QPushButton* Command4;  // << 使用
    QPushButton* Command5;  // 削除 >>
    QPushButton* Command3;  // 上へ
    QPushButton* Command6;  // 下へ
    QPushButton* Command8;  // 項目追加
    QPushButton* Command7;  // 設定
    QPushButton* Command2;  // OK
    QPushButton* Command1;  // キャンセル

protected:
    void showEvent(QShowEvent* event) override;

private:
    lm_dbbuildForm();
    void layOut();
    bool Form_KeyDown(const QKeyEvent* key, const QWidget* focus) const;
    void message(const QString& text, forms::Icon icon = forms::Icon::None);

    // Field grid (lm_dbbuildFormGrid.cpp).
    FieldGrid* grid() const;
    void InitFieldGrid();
    void RenumberRows();
    int insertionRow() const;
    bool isNewRow(int row) const;
    void setImeList(int row);
    void fg1_SelChange();
    void fg1_BeforeEdit(int row, int col, bool* cancel);
    void fg1_KeyDownEdit(int row, int col, int key);
    void fg1_AfterEdit(int row, int col);
    void Command3_Click();
    void Command6_Click();
    void Command5_Click();
    void Command8_Click();

    // Template tree (lm_dbbuildFormTree.cpp).
    void SSTree1_NodeClick(QTreeWidgetItem* node);
    void Command4_Click();

    // OK and closing (lm_dbbuildForm.cpp).
    void Command2_Click();
    void Command7_Click();

    bool createdHere_ = false;  // the file did not exist before this opening
};
