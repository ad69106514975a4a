#pragma once

#include "lm_projects/lm_projects_export.h"
#include "platform/db/Connection.h"
#include "platform/tree/TreeView.h"

#include <QDialog>

class QLabel;
class QPushButton;
namespace grid {
class FlexGrid;
}

namespace projects {

class Prj_Nav;

// The item chooser of a job row: the accounts (発信者), the contents (コンテンツ) or the address folders
// and condition sets (送付先, 対象データ) in a tree, the details of the node clicked beside it. OK stores
// the choice in the navigator's current job row and asks the navigator to read its rows again. Kept
// hidden between openings; every opening starts with no choice.
class LM_PROJECTS_EXPORT AccountBrowse : public QDialog {
    Q_OBJECT
public:
    explicit AccountBrowse(Prj_Nav& navigator);
    ~AccountBrowse() override;

    // Shows the chooser for the mode the library's flags set; returns when it is hidden.
    void choose();

    db::Connection AccountConn;  // base.mdb, for the life of the window

    tree::TreeView* itemTree = nullptr;
    grid::FlexGrid* detailGrid = nullptr;
    QLabel* splitterBar = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

    void nodeClick(tree::Node* n);
    void onOk();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void prepare();
    void bindSplitter();

    Prj_Nav& navigator_;
};

}  // namespace projects
