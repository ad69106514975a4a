#pragma once

#include "lm_projects/lm_projects_export.h"
#include "platform/tree/TreeView.h"

#include <QDialog>

#include <array>
#include <memory>

class Connect;
class QAction;
class QLabel;
class QToolBar;
namespace forms {
class OneShotTimer;
}
namespace grid {
class FlexGrid;
}
namespace tree {
class DragTracker;
}

namespace projects {

class AccountBrowse;

// The project navigator: project folders and projects under the root "ジョブ" on the left, the job rows
// of the project clicked on the right, the splitter bar between them and the toolbar of commands. One at
// a time, modal; its public members are the state its dialogs work with.
class LM_PROJECTS_EXPORT Prj_Nav : public QDialog {
    Q_OBJECT
public:
    Prj_Nav();
    ~Prj_Nav() override;
    static Prj_Nav* current();  // the open navigator, or nullptr

    // Loads the window and shows it modally; returns when it has closed.
    void showNavigator();

    // The job grid's columns.
    enum Column { ColProject, ColSyoriNo, ColSyori, ColSyurui, ColNaiyou, ColBlank, ColNaiyouNo, ColumnCount };

    // The node the commands act on: the one the tree shows as chosen, whatever chose it (a click, a key,
    // a drag, a dialog that made a node); none after loading and after a delete. Read from the tree, never
    // kept apart from it.
    tree::Node* CurrentNode() const;
    QString NodeKey() const;            // its key ("0" the root; "" for none)
    tree::Node* LastNode = nullptr;     // the node added last
    QString ToolMode;                 // the toolbar button whose command runs, by its index
    std::array<int, 5> DesignColWidths{};  // twips
    std::unique_ptr<Connect> EngineConnect;

    tree::TreeView* projectTree = nullptr;
    grid::FlexGrid* jobGrid = nullptr;
    QLabel* splitterBar = nullptr;
    QToolBar* toolBar = nullptr;
    forms::OneShotTimer* refreshTimer = nullptr;  // the job grid re-read after a choice
    QAction* button(int index) const;

    void LoadTree();
    void LoadChildren(int p);
    void NodeClick(tree::Node* node);
    // Moves dragged (and its subtree) under target, a folder or the root; returns whether it moved.
    bool MoveNode(tree::Node* dragged, tree::Node* target);

    // The project's job rows in the grid; the send buttons by the modes found.
    void Populate_detail(int project);
    void DeleteChild(const QString& P_ID);
    void enableButton();
    void enableAllButton();
    // The send command of one mode ("メール", "FAX" or "印刷"): its items checked, the send-type dialog,
    // then the job handed to the sending engine.
    void GetSenderParam(const QString& flag);
    void buttonClick(int index);

    // The nodes the dialogs add: the last child of the node keyed parentKey, which is expanded.
    tree::Node* addFolderNode(const QString& parentKey, int no, const QString& name);
    tree::Node* addProjectNode(const QString& parentKey, int no, const QString& name);

    // What a return to the window does: the splitter bound to it again, and from the second time on the
    // current node's grid and buttons read again.
    void windowActivated();

    AccountBrowse& chooser();  // the item chooser, kept (hidden) until the navigator closes

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildToolBar();
    void buildGrid();
    void emptyGrid();
    void setButtons(const QList<int>& on, const QList<int>& off);
    void jobDoubleClick(int row);
    void subjectEdited(int row, int col);
    // Stores a subject still being typed; false when it was refused or could not be stored.
    bool storeOpenEdit();
    // Hands the mode's stored items, with the send-type dialog's answers, to the sending engine.
    void sendJob(int project, const QString& flag);
    void newFolder();
    void renameFolder();
    void deleteFolder();
    void newProject();
    void editProject();
    void deleteProject();
    void closeNavigator();
    bool confirmDelete(const tree::Node* node);
    // The buttons and the grid follow the node the tree shows as chosen.
    void followTree();
    int showModal(QDialog* dialog);

    tree::DragTracker* drag_ = nullptr;
    AccountBrowse* chooser_ = nullptr;
    bool activatedOnce_ = false;
    const tree::Node* followed_ = nullptr;  // the node the buttons were last set for
};

}  // namespace projects
