#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QStyle>

#include <functional>
#include <span>

class QAction;
class QToolBar;
class QTreeWidgetItem;
class QWidget;
namespace tree {
class TreeView;
using Node = QTreeWidgetItem;
}  // namespace tree

// Routines shared by the windows made of a toolbar band over one tree.
namespace treewindow {

// The root's key, and the value of the root and the folders: the nodes that take children.
extern const QString kRootKey;
extern const QString kFolderValue;
// The text colours of the root and of the other nodes.
extern const QColor kRootColor;
extern const QColor kNodeColor;

// Adds the root node to an emptied tree: key kRootKey, value kFolderValue, 10 points in kRootColor.
tree::Node* addRootNode(tree::TreeView* tree, const QString& text, const QString& image,
                        const QString& expandedImage = QString());

// The least height of the band above the tree, in twips.
inline constexpr int kBandTwips = 600;

// Puts the band (a toolbar) across the top at the height its contents need, whatever the font, and the
// tree below it, across the window's inner width and down to its bottom edge. A window too small for
// the band leaves the tree as it is.
void layOut(QWidget* window, QWidget* band, QWidget* tree);

// The window sees keys first and drops Ctrl+X, Ctrl+C and Ctrl+V while the tree has the focus.
// The rule lives as long as the window.
void installKeyRule(QWidget* window, const QWidget* tree);

// One button of a tree window's toolbar: its Key, objectName, caption and picture.
struct ToolButton {
    const char16_t* key;
    const char16_t* name;
    const char16_t* caption;
    QStyle::StandardPixmap picture;
    bool separatorAfter = false;
};
// The toolbar band of a tree window ("toolBar", captions under the pictures; layOut gives it its height),
// its buttons in the order given; a button calls onClick with its key.
QToolBar* makeToolBar(QWidget* window, std::span<const ToolButton> buttons,
                      const std::function<void(const QString&)>& onClick);
// The toolbar's button with that key; nullptr when there is none.
QAction* toolButton(const QToolBar* bar, const QString& key);

// Enables each button of keys by the character of pattern at its place ('1' on, anything else off).
void enableButtons(const QToolBar* bar, const QStringList& keys, const QString& pattern);

// The command buttons of a tree window's toolbar, by their "Key" property: the folder and item commands
// that depend on the node clicked. The close button is not among them.
const QStringList& commandKeys();
// Disables the toolbar's buttons with those keys (a key without a button is passed over); the node
// click enables them again.
void disableCommands(const QToolBar* bar, const QStringList& keys = commandKeys());

}  // namespace treewindow
