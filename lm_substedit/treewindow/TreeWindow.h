#pragma once

#include <QString>
#include <QStringList>
#include <QStyle>

#include <functional>
#include <span>

class QAction;
class QToolBar;
class QWidget;

// Routines shared by the windows made of a toolbar band over one tree.
namespace treewindow {

// The least height of the band above the tree, in twips.
inline constexpr int kBandTwips = 600;

// Puts the band (a toolbar) across the top at the height its contents need, whatever the font, and the
// tree below it, across the window's inner width and down to its bottom edge. A window too small for
// the band leaves the tree as it is.
void layOut(QWidget* window, QWidget* band, QWidget* tree);

// The window sees keys first and drops Ctrl+X, Ctrl+C and Ctrl+V while the tree has the focus.
// The rule lives as long as the window.
void installKeyRule(QWidget* window, const QWidget* tree);

// A toolbar button: its key (the "Key" property the window finds it by), object name, caption and picture.
struct ToolButton {
    const char16_t* key;
    const char16_t* name;
    const char16_t* caption;
    QStyle::StandardPixmap picture;
    bool separatorAfter;
};
// Adds the buttons in order, pictures above captions; pressing one calls onClick with its key.
void addToolButtons(QToolBar* bar, std::span<const ToolButton> buttons,
                    const std::function<void(const QString& key)>& onClick);
// The button with that key, or nullptr.
QAction* toolButton(const QToolBar* bar, const QString& key);

// The command buttons of a tree window's toolbar, by their "Key" property: the folder and item commands
// that depend on the node clicked. The close button is not among them.
const QStringList& commandKeys();
// Disables the toolbar's buttons with those keys (a key without a button is passed over); the node
// click enables them again.
void Init_ToolBar(const QToolBar* bar, const QStringList& keys = commandKeys());

}  // namespace treewindow
