/*
 * Builds the condition dialogs' common frame and keeps one blank entry row at the end of a grid.
 * buildFrame creates the label, grid and buttons, and wires only ｷｬﾝｾﾙ. EntryRows drives the
 * dialog's own callbacks (blank test, row append, next number, widths) from click, keepEntryRow
 * and deleteCurrent. storeInSavepoint runs an OK's statements in a db::Transaction and shows a
 * failure instead of throwing it.
 */
#include "windowparts/CondGridFrame.h"

#include "platform/db/Connection.h"
#include "platform/forms/Named.h"
#include "platform/grid/FlexGrid.h"
#include "windowparts/SubstFailure.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;
using forms::named;

namespace condgrid {

Frame buildFrame(QDialog* dialog, const QString& title, const QString& label) {
    dialog->setWindowTitle(title);
    Frame f{};
    f.fieldLabel = named(new QLabel(label, dialog), u"fieldLabel"_s);
    f.conditionGrid = named(new grid::FlexGrid(dialog), u"conditionGrid"_s);
    f.okButton = named(new QPushButton(u"OK"_s, dialog), u"okButton"_s);
    f.cancelButton = named(new QPushButton(u"ｷｬﾝｾﾙ"_s, dialog), u"cancelButton"_s);
    f.deleteButton = named(new QPushButton(u"削除"_s, dialog), u"deleteButton"_s);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(f.fieldLabel);
    // Stretch 1 gives the grid all the height that the label and button row leave.
    layout->addWidget(f.conditionGrid, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(f.deleteButton);
    buttons->addStretch();
    buttons->addWidget(f.okButton);
    buttons->addWidget(f.cancelButton);
    layout->addLayout(buttons);
    QObject::connect(f.cancelButton, &QPushButton::clicked, dialog, &QDialog::reject);
    return f;
}

int EntryRows::numberAfterLast(int next) const {
    if (grid->rows() == 0) return next;
    // A new number is one past the last row's number, but never below next. With next 4 and a last
    // row numbered 6 it gets 7; with a last row numbered 2 it gets 4.
    return std::max(next, grid->textMatrix(grid->rows() - 1, snoColumn).toInt() + 1);
}

void EntryRows::click() const {
    const int r = grid->row();
    if (r < 0) {
        keepEntryRow();
        return;
    }
    const int next = nextSno();
    const bool last = r == grid->rows() - 1;
    // Only a blank row that is not the last is removed, so the entry row stays. A filled last row
    // means the entry row was just used, so a new one is appended.
    if (isBlank(r) && !last) {
        grid->removeItem(r);
    } else if (!isBlank(r) && last) {
        addEntryRow(numberAfterLast(next));
    }
    setWidths();
}

void EntryRows::keepEntryRow() const {
    // Nothing is added while a blank last row already serves as the entry row, so repeated calls
    // add at most one.
    if (grid->rows() > 0 && isBlank(grid->rows() - 1)) return;
    addEntryRow(numberAfterLast(nextSno()));
    setWidths();
}

bool EntryRows::pressBelowRows(const QObject* watched, QEvent* event) const {
    return watched == grid->viewport() && event->type() == QEvent::MouseButtonPress &&
           !grid->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).isValid();
}

void EntryRows::deleteCurrent(const std::function<void(int sno)>& deleteStored) const {
    const int r = grid->row();
    if (r >= 0) {
        // The stored row is deleted first, so if deleteStored throws, the grid row stays.
        deleteStored(grid->textMatrix(r, snoColumn).toInt());
        grid->removeItem(r);
    }
    setWidths();
}

bool storeInSavepoint(QWidget* dialog, db::Connection& c, const std::function<void()>& statements) {
    try {
        db::Transaction rewrite(c);
        statements();
        rewrite.commit();
    } catch (const std::exception& e) {
        substedit::reportFailure(dialog, e);
        return false;
    }
    return true;
}

}  // namespace condgrid
