#pragma once

#include <QHash>
#include <QIcon>
#include <QTreeWidget>

// The tree control the windows use: nodes with a unique text key, a text, an extra value, images
// from the tree's image list by key, a per-node font size, weight and colour; navigation, hit test,
// a drop highlight, the first visible node, moving a node with its subtree, and label editing.
namespace tree {

using Node = QTreeWidgetItem;

class TreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TreeView(QWidget* parent = nullptr);
    ~TreeView() override;

    // The image list: pictures by key.
    void setImage(const QString& key, const QIcon& icon);

    // Adds a node as the last child of parent (nullptr: a top-level node). The key must be unique
    // in the tree; expandedImage is shown while the node is expanded ("" = the same as image).
    // A key already in use adds nothing and gives nullptr, as does a parent from another tree. An
    // empty key means none: such nodes may repeat and node("") finds none of them.
    Node* addNode(Node* parent, const QString& key, const QString& text, const QString& image,
                  const QString& expandedImage = QString());
    Node* node(const QString& key) const;  // nullptr when no node has that key
    void removeNode(Node* n);              // with its subtree
    void clearNodes();

    static QString key(const Node* n);
    static QString value(const Node* n);  // the extra value ("" until set)
    static void setValue(Node* n, const QString& value);
    static void setText(Node* n, const QString& text);
    static QString text(const Node* n);
    static QString image(const Node* n);  // the key of its image
    void setLook(Node* n, double pointSize, bool bold, const QColor& color);

    // Navigation; nullptr where there is none. The parent of a top-level node is nullptr.
    static Node* parentNode(const Node* n);
    static Node* previousSibling(const Node* n);
    static Node* nextSibling(const Node* n);
    static Node* firstChild(const Node* n);
    static Node* lastSibling(const Node* n);

    Node* selectedNode() const;
    // Also makes n current. nullptr leaves no node selected or current (nothing drawn as chosen).
    void selectNode(Node* n);

    // The node at a point of the viewport; nullptr over no node.
    Node* hitTest(const QPoint& viewportPos) const;
    // The drop target look (one node at a time; nullptr clears it).
    void setDropHighlight(Node* n);
    Node* dropHighlight() const { return dropHighlight_; }

    // Scrolling by nodes: the node shown at the top, the last one fully shown, how many fit.
    Node* firstVisible() const;
    void setFirstVisible(Node* n);
    Node* lastVisible() const;
    int visibleCount() const;

    // Makes n the last child of newParent (nullptr: top level), with its whole subtree, keeping keys,
    // values, looks and expanded states.
    void moveNode(Node* n, Node* newParent);

    // Label editing: starts the editor on n; when the user commits a new text, labelEdited is
    // emitted before the text changes, and a handler that sets *cancel keeps the old text. The editor
    // takes at most maxCharacters characters (forms::limitLength; 0: no limit).
    void startLabelEdit(Node* n, int maxCharacters = 0);

    // Reports the current node as a click on it would (nodeClicked); nothing when there is none. For
    // the tree's own mouse handling that chose a node without a click (a drag).
    void reportCurrent();

Q_SIGNALS:
    void nodeClicked(tree::Node* n);
    void labelEdited(tree::Node* n, const QString& newText, bool* cancel);

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    QHash<QString, Node*> byKey_;
    QHash<QString, QIcon> images_;
    Node* dropHighlight_ = nullptr;
    int labelLimit_ = 0;  // of the label editor being opened
};

}  // namespace tree
