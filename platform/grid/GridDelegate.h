#pragma once

// Inside the grid: the in-cell editors (a line edit, or a combo box for code/label lists) and the
// edit events they raise through the grid's handlers.
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

#include <utility>

namespace grid {

class FlexGrid;

class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(FlexGrid* grid);

    // The grid is going away: no more handler calls.
    void detach() { grid_ = nullptr; }
    QWidget* editor() const { return editor_; }
    // Whether validateEdit refused a text since the last call.
    bool takeRefusal() { return std::exchange(refused_, false); }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

protected:
    // A cell's picture stands at its right edge.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    int position(const QModelIndex& index) const;
    void editChanged() const;
    void reportCommit(const QModelIndex& cell, bool changed) const;  // afterEdit, cellChanged

    FlexGrid* grid_;
    // Qt's editor calls are const; the open editor is state of the delegate all the same.
    mutable QPointer<QWidget> editor_;
    mutable QPersistentModelIndex editing_;
    mutable bool started_ = false;
    mutable bool refused_ = false;
    // A commit's afterEdit waits for the editor to close, as a handler may start the next edit.
    mutable QWidget* committed_ = nullptr;
    mutable QPersistentModelIndex committedIndex_;
    mutable bool committedChange_ = false;
};

}  // namespace grid
