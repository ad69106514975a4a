/*
 * Builds the grid's in-cell editors and turns Qt's editor calls into the grid's edit handlers.
 * createEditor asks beforeEdit, then makes a combo box for a column with a code/label list or a
 * frameless line edit otherwise, and records it as the open editor. setEditorData fills it and
 * raises startEdit once. setModelData runs the text past validateEdit before storing it. afterEdit
 * and cellChanged wait for destroyEditor unless the editor already went, and handlers hear model
 * rows with columns as visual positions.
 */
#include "platform/grid/GridDelegate.h"

#include "platform/forms/TextLimit.h"
#include "platform/grid/FlexGrid.h"
#include "platform/grid/GridModel.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>

namespace grid {

namespace {

// Gives nullptr for a model that is not a GridModel, so createEditor then makes a plain line edit
// with no length limit.
const Column* columnOf(const QModelIndex& index) {
    const auto* model = qobject_cast<const GridModel*>(index.model());
    return model ? model->column(index.column()) : nullptr;
}

}  // namespace

GridDelegate::GridDelegate(FlexGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

void GridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    option->decorationPosition = QStyleOptionViewItem::Right;
}

int GridDelegate::position(const QModelIndex& index) const {
    // Handlers hear the column's place as the user sees it, so a moved column reports its visual
    // index; -1 once the grid has detached.
    return grid_ ? grid_->horizontalHeader()->visualIndex(index.column()) : -1;
}

void GridDelegate::editChanged() const {
    if (grid_ && grid_->changeEdit) grid_->changeEdit();
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
    if (!grid_) return nullptr;
    if (grid_->beforeEdit) {
        bool cancel = false;
        grid_->beforeEdit(index.row(), position(index), &cancel);
        if (cancel) return nullptr;  // Qt opens nothing for a null editor
    }
    QWidget* editor = nullptr;
    const Column* column = columnOf(index);
    if (column && !column->combo.isEmpty()) {
        auto* box = new QComboBox(parent);
        for (const ComboItem& item : column->combo) box->addItem(item.label, item.code);
        // Choosing from the list ends the edit, as a list cell has nothing more to type.
        auto* self = const_cast<GridDelegate*>(this);
        // Only a user's choice fires activated; filling the box in setEditorData does not, so
        // opening never commits.
        connect(box, &QComboBox::activated, self, [self, box] {
            self->editChanged();
            Q_EMIT self->commitData(box);
            Q_EMIT self->closeEditor(box, QAbstractItemDelegate::SubmitModelCache);
        });
        editor = box;
    } else {
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        if (column) forms::limitLength(edit, column->maxLength);
        connect(edit, &QLineEdit::textEdited, this, [this] { editChanged(); });
        editor = edit;
    }
    // Clearing started_ lets setEditorData raise startEdit for this new editor.
    editor_ = editor;
    editing_ = index;
    started_ = false;
    return editor;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QString stored = index.data(Qt::EditRole).toString();
    // findData gives -1 for a stored code missing from the list, leaving the box with no choice.
    if (auto* box = qobject_cast<QComboBox*>(editor))
        box->setCurrentIndex(box->findData(stored));
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
        edit->setText(stored);
    else
        QStyledItemDelegate::setEditorData(editor, index);
    // Qt fills the editor once it is made; later calls only follow model changes.
    if (editor == editor_ && !started_) {
        started_ = true;
        if (grid_ && grid_->startEdit) grid_->startEdit(index.row(), position(index));
    }
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (!grid_) return;
    const QString stored = index.data(Qt::EditRole).toString();
    QString text;
    if (auto* box = qobject_cast<QComboBox*>(editor))
        text = box->currentIndex() < 0 ? stored : box->currentData().toString();
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
        text = edit->text();
    else
        return;
    if (grid_->validateEdit) {
        bool cancel = false;
        // The handler may destroy the delegate, for example by closing the window; the pointer
        // says whether members may still be touched.
        const QPointer<const GridDelegate> alive(this);
        grid_->validateEdit(index.row(), position(index), text, &cancel);
        if (!alive) return;
        // The flag stays set until takeRefusal reads it, so several refusals before then count as
        // one.
        refused_ = refused_ || cancel;
        if (cancel || !grid_ || !index.isValid()) return;
    }
    model->setData(index, text, Qt::EditRole);
    // editor_ no longer matches, so destroyEditor will not report this commit; it is reported here
    // instead.
    if (editor != editor_) {  // the handler moved to another cell, which closed the editor
        reportCommit(index, text != stored);
        return;
    }
    // Held until destroyEditor, so afterEdit runs only after the editor has closed.
    committed_ = editor;
    committedIndex_ = index;
    committedChange_ = text != stored;
}

void GridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    // The commit is copied and cleared before the base destroys the editor, so a commit made by a
    // handler that reportCommit calls is not wiped afterwards.
    const bool committed = editor == committed_;
    const QPersistentModelIndex cell = committedIndex_;
    const bool changed = committedChange_;
    committed_ = nullptr;
    committedIndex_ = QPersistentModelIndex();
    if (editor == editor_) {
        editor_ = nullptr;
        editing_ = QPersistentModelIndex();
    }
    QStyledItemDelegate::destroyEditor(editor, index);
    if (committed) reportCommit(cell, changed);
}

void GridDelegate::reportCommit(const QModelIndex& cell, bool changed) const {
    FlexGrid* const grid = grid_;
    if (!grid || !cell.isValid()) return;
    const int row = cell.row();
    const int col = grid->horizontalHeader()->visualIndex(cell.column());
    // cellChanged is skipped when afterEdit destroyed the grid.
    const QPointer<FlexGrid> alive(grid);  // the handler may close the window
    if (grid->afterEdit) grid->afterEdit(row, col);
    if (alive && changed && grid->cellChanged) grid->cellChanged(row, col);
}

bool GridDelegate::eventFilter(QObject* object, QEvent* event) {
    // Only the open cell's line edit raises keyDownEdit; a combo box never does.
    if (event->type() == QEvent::KeyPress && grid_ && grid_->keyDownEdit && editor_ && object == editor_.data() &&
        qobject_cast<QLineEdit*>(object) && editing_.isValid()) {
        bool drop = false;
        grid_->keyDownEdit(editing_.row(), position(editing_), static_cast<QKeyEvent*>(event)->key(), &drop);
        // Returning true swallows the key, so the editor never sees it.
        if (drop) return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

}  // namespace grid
