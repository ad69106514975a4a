#include "platform/tree/TreeView.h"

#include "platform/forms/TextLimit.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <functional>

namespace tree {

namespace {

constexpr int KeyRole = Qt::UserRole + 1;
constexpr int ValueRole = Qt::UserRole + 2;
constexpr int ImageRole = Qt::UserRole + 3;
constexpr int ExpandedImageRole = Qt::UserRole + 4;
constexpr int SavedBackgroundRole = Qt::UserRole + 5;  // the background under the drop highlight

// n first, then its descendants.
QList<Node*> subtree(Node* n) {
    QList<Node*> out{n};
    for (qsizetype i = 0; i < out.size(); ++i) {
        Node* item = out.at(i);
        for (int c = 0; c < item->childCount(); ++c) out.append(item->child(c));
    }
    return out;
}

// The image while expanded if it has one, else the image; a key not in the list shows none.
void showImage(Node* n, const QHash<QString, QIcon>& images) {
    const QString expanded = n->data(0, ExpandedImageRole).toString();
    const QString image = n->isExpanded() && !expanded.isEmpty() ? expanded : n->data(0, ImageRole).toString();
    n->setIcon(0, images.value(image));
}

// Lets the tree's handler veto a committed label before it is written; the editor takes the limit asked.
class LabelDelegate : public QStyledItemDelegate {
public:
    using Commit = std::function<bool(const QModelIndex&, const QString&)>;  // false: keep the old text

    LabelDelegate(QObject* parent, Commit commit, const int* limit)
        : QStyledItemDelegate(parent), commit_(std::move(commit)), limit_(limit) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        forms::limitLength(qobject_cast<QLineEdit*>(editor), *limit_);
        return editor;
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        if (!edit) {
            QStyledItemDelegate::setModelData(editor, model, index);
            return;
        }
        const QString newText = edit->text();
        if (commit_(index, newText)) model->setData(index, newText, Qt::EditRole);
    }

private:
    Commit commit_;
    const int* limit_;
};

// Runs the tree's own key handling and then reports a current-node change it made, so a keyboard move
// counts as a click (a mouse press or a caller's selectNode also moves the current node, and must not).
// The report comes after Qt is done with the key, so a handler that selects another node is not undone.
// Delivering here and answering true keeps Qt's propagation: an ignored key still goes to the parent.
class KeyScope : public QObject {
public:
    KeyScope(QObject* parent, std::function<void()> moved) : QObject(parent), moved_(std::move(moved)) {}

    void currentChanged() { changed_ = changed_ || active_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || active_) return false;
        active_ = true;
        changed_ = false;
        const QPointer<KeyScope> alive(this);  // a handler may delete the window
        watched->event(event);
        if (!alive) return true;
        active_ = false;
        if (changed_) moved_();
        return true;
    }

private:
    std::function<void()> moved_;
    bool active_ = false;
    bool changed_ = false;
};

}  // namespace

TreeView::TreeView(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(1);
    setHeaderHidden(true);
    setVerticalScrollMode(ScrollPerItem);  // the top row is always a whole node

    setItemDelegate(new LabelDelegate(this, [this](const QModelIndex& index, const QString& newText) {
        bool cancel = false;
        Q_EMIT labelEdited(itemFromIndex(index), newText, &cancel);
        return !cancel;
    }, &labelLimit_));

    // A label is never cut with "…": the column fills the pane (a click beside a label still chooses its
    // node) and is never narrower than the widest label shown; where the pane is narrower the view scrolls
    // sideways. Measured once the view has laid out what changed.
    auto* fit = new QTimer(this);
    fit->setSingleShot(true);
    fit->setInterval(0);
    connect(fit, &QTimer::timeout, this, [this] { header()->setMinimumSectionSize(std::max(0, sizeHintForColumn(0))); });
    auto fitLabels = [fit] { fit->start(); };
    QAbstractItemModel* nodes = model();
    connect(nodes, &QAbstractItemModel::rowsInserted, this, fitLabels);
    connect(nodes, &QAbstractItemModel::rowsRemoved, this, fitLabels);
    connect(nodes, &QAbstractItemModel::dataChanged, this, fitLabels);
    connect(nodes, &QAbstractItemModel::layoutChanged, this, fitLabels);
    connect(nodes, &QAbstractItemModel::modelReset, this, fitLabels);
    connect(this, &QTreeWidget::itemExpanded, this, fitLabels);
    connect(this, &QTreeWidget::itemCollapsed, this, fitLabels);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, fitLabels);

    auto refresh = [this](Node* n) { showImage(n, images_); };
    connect(this, &QTreeWidget::itemExpanded, this, refresh);
    connect(this, &QTreeWidget::itemCollapsed, this, refresh);

    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* n) { Q_EMIT nodeClicked(n); });
    auto* keys = new KeyScope(this, [this] {
        if (Node* current = currentItem()) Q_EMIT nodeClicked(current);
    });
    installEventFilter(keys);
    connect(this, &QTreeWidget::currentItemChanged, keys, [keys](QTreeWidgetItem* current) {
        if (current) keys->currentChanged();
    });
}

// The helpers that watch the view or its viewport (key scope, drag tracker) are its children. They stop
// here: Qt still sends the viewport events while it takes the rest of the view apart.
TreeView::~TreeView() {
    for (QObject* child : children()) {
        viewport()->removeEventFilter(child);
        removeEventFilter(child);
    }
}

void TreeView::setImage(const QString& key, const QIcon& icon) {
    images_.insert(key, icon);
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        Node* n = *it;
        if (n->data(0, ImageRole).toString() == key || n->data(0, ExpandedImageRole).toString() == key)
            showImage(n, images_);
    }
}

Node* TreeView::addNode(Node* parent, const QString& key, const QString& text, const QString& image,
                        const QString& expandedImage) {
    if (parent && parent->treeWidget() != this) return nullptr;
    if (!key.isEmpty() && byKey_.contains(key)) return nullptr;
    auto* n = new Node;
    n->setText(0, text);
    n->setData(0, KeyRole, key);
    n->setData(0, ImageRole, image);
    n->setData(0, ExpandedImageRole, expandedImage);
    showImage(n, images_);
    if (parent)
        parent->addChild(n);
    else
        addTopLevelItem(n);
    if (!key.isEmpty()) byKey_.insert(key, n);
    return n;
}

Node* TreeView::node(const QString& key) const { return key.isEmpty() ? nullptr : byKey_.value(key); }

void TreeView::removeNode(Node* n) {
    if (!n || n->treeWidget() != this) return;
    for (Node* item : subtree(n)) {
        const QString k = key(item);
        if (!k.isEmpty() && byKey_.value(k) == item) byKey_.remove(k);
        if (item == dropHighlight_) dropHighlight_ = nullptr;
    }
    delete n;  // the item takes itself out of the tree
}

void TreeView::clearNodes() {
    dropHighlight_ = nullptr;
    byKey_.clear();
    clear();
}

QString TreeView::key(const Node* n) { return n ? n->data(0, KeyRole).toString() : QString(); }

QString TreeView::image(const Node* n) { return n ? n->data(0, ImageRole).toString() : QString(); }

QString TreeView::value(const Node* n) { return n ? n->data(0, ValueRole).toString() : QString(); }

void TreeView::setValue(Node* n, const QString& value) {
    if (n) n->setData(0, ValueRole, value);
}

void TreeView::setText(Node* n, const QString& text) {
    if (n) n->setText(0, text);
}

QString TreeView::text(const Node* n) { return n ? n->text(0) : QString(); }

void TreeView::setLook(Node* n, double pointSize, bool bold, const QColor& color) {
    if (!n) return;
    QFont f = font();
    if (pointSize > 0) f.setPointSizeF(pointSize);  // Qt warns on sizes <= 0; keep the tree's size then
    f.setBold(bold);
    n->setFont(0, f);
    n->setData(0, Qt::ForegroundRole, color.isValid() ? QVariant(QBrush(color)) : QVariant());
}

Node* TreeView::parentNode(const Node* n) { return n ? n->parent() : nullptr; }

Node* TreeView::previousSibling(const Node* n) {
    if (!n) return nullptr;
    auto* item = const_cast<Node*>(n);  // Qt's index lookups take non-const items
    if (Node* p = n->parent()) return p->child(p->indexOfChild(item) - 1);
    QTreeWidget* view = n->treeWidget();
    if (!view) return nullptr;
    const int i = view->indexOfTopLevelItem(item);
    return i > 0 ? view->topLevelItem(i - 1) : nullptr;
}

Node* TreeView::nextSibling(const Node* n) {
    if (!n) return nullptr;
    auto* item = const_cast<Node*>(n);
    if (Node* p = n->parent()) return p->child(p->indexOfChild(item) + 1);
    QTreeWidget* view = n->treeWidget();
    if (!view) return nullptr;
    const int i = view->indexOfTopLevelItem(item);
    return i >= 0 ? view->topLevelItem(i + 1) : nullptr;
}

Node* TreeView::firstChild(const Node* n) { return n ? n->child(0) : nullptr; }

Node* TreeView::lastSibling(const Node* n) {
    if (!n) return nullptr;
    if (Node* p = n->parent()) return p->child(p->childCount() - 1);
    QTreeWidget* view = n->treeWidget();
    return view ? view->topLevelItem(view->topLevelItemCount() - 1) : nullptr;
}

Node* TreeView::selectedNode() const {
    Node* current = currentItem();
    if (current && current->isSelected()) return current;
    const QList<Node*> selected = selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void TreeView::selectNode(Node* n) {
    if (!n) {
        clearSelection();
        setCurrentItem(nullptr);
        return;
    }
    if (n->treeWidget() != this) return;
    setCurrentItem(n);
    n->setSelected(true);
    scrollToItem(n);
}

// Qt makes the first node current when a tree with none gets the focus, and draws it as chosen while
// the window shows nothing chosen. A node becomes current only by a click, a key or selectNode.
void TreeView::focusInEvent(QFocusEvent* event) {
    const bool hadCurrent = currentIndex().isValid();
    QTreeWidget::focusInEvent(event);
    if (!hadCurrent && currentIndex().isValid())
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

Node* TreeView::hitTest(const QPoint& viewportPos) const { return itemAt(viewportPos); }

void TreeView::setDropHighlight(Node* n) {
    if (n && n->treeWidget() != this) n = nullptr;
    if (n == dropHighlight_) return;
    if (dropHighlight_) {
        dropHighlight_->setData(0, Qt::BackgroundRole, dropHighlight_->data(0, SavedBackgroundRole));
        dropHighlight_->setData(0, SavedBackgroundRole, QVariant());
    }
    dropHighlight_ = n;
    if (n) {
        n->setData(0, SavedBackgroundRole, n->data(0, Qt::BackgroundRole));
        // Half strength, so the node's own text colour stays readable on it.
        QColor c = palette().color(QPalette::Highlight);
        c.setAlpha(128);
        n->setBackground(0, c);
    }
}

Node* TreeView::firstVisible() const { return itemAt(QPoint(1, 1)); }

void TreeView::setFirstVisible(Node* n) {
    if (n && n->treeWidget() == this) scrollToItem(n, PositionAtTop);
}

Node* TreeView::lastVisible() const {
    const int height = viewport()->height();
    Node* last = nullptr;
    for (Node* n = firstVisible(); n; n = itemBelow(n)) {
        const QRect r = visualItemRect(n);
        if (r.bottom() >= height) break;
        if (r.top() >= 0) last = n;
    }
    return last;
}

int TreeView::visibleCount() const {
    int rowHeight = 0;
    if (Node* top = firstVisible()) rowHeight = visualItemRect(top).height();
    if (rowHeight <= 0) rowHeight = fontMetrics().height();  // no node to measure
    return std::max(1, viewport()->height() / std::max(1, rowHeight));
}

void TreeView::moveNode(Node* n, Node* newParent) {
    if (!n || n->treeWidget() != this) return;
    if (newParent && newParent->treeWidget() != this) return;
    for (Node* p = newParent; p; p = p->parent())
        if (p == n) return;  // onto itself or into its own subtree

    // Qt forgets the expanded and selected states of items taken out of the view.
    const QList<Node*> moved = subtree(n);
    QList<Node*> expanded;
    QList<Node*> selected;
    for (Node* item : moved) {
        if (item->isExpanded()) expanded.append(item);
        if (item->isSelected()) selected.append(item);
    }
    Node* current = currentItem();
    if (!moved.contains(current)) current = nullptr;

    // Nothing was expanded, and the current node is the same again, in the user's eyes: listeners that
    // fill a node on expanding or follow the current node stay quiet (Qt makes a neighbour current while
    // the node is out of the tree).
    const QSignalBlocker quiet(this);
    if (Node* p = n->parent())
        p->takeChild(p->indexOfChild(n));
    else
        takeTopLevelItem(indexOfTopLevelItem(n));
    if (newParent)
        newParent->addChild(n);
    else
        addTopLevelItem(n);

    for (Node* item : expanded) item->setExpanded(true);
    for (Node* item : moved) showImage(item, images_);
    if (current) setCurrentItem(current);
    for (Node* item : selected) item->setSelected(true);
}

void TreeView::startLabelEdit(Node* n, int maxCharacters) {
    if (!n || n->treeWidget() != this) return;
    labelLimit_ = maxCharacters;
    // Editable only for this call, so double-clicks and F2 never open an editor by themselves.
    const Qt::ItemFlags flags = n->flags();
    n->setFlags(flags | Qt::ItemIsEditable);
    scrollToItem(n);
    editItem(n, 0);
    n->setFlags(flags);
}

void TreeView::reportCurrent() {
    if (Node* current = currentItem()) Q_EMIT nodeClicked(current);
}

}  // namespace tree
