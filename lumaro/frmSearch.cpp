/*
 * A quick-search window, one at a time, held in a QPointer. Closing deletes it and empties the
 * pointer, so the next instance call makes a new one. findNext looks for the first grid row at or
 * after NextRow with a cell holding the keyword, case-sensitive, selects it, and moves the window
 * off that row. LastKeyword and NextRow carry the position from one press to the next. A new
 * keyword, a search that found nothing, or the from-top box starts again at row 1.
 */
#include "lumaro/frmSearch.h"

#include "lumaro/AddressList.h"

#include "platform/forms/Named.h"
#include "platform/forms/ScreenFit.h"
#include "platform/grid/FlexGrid.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {
// It becomes null by itself once the window, deleted on close, is gone.
QPointer<frmSearch> theWindow;
}

frmSearch& frmSearch::instance(grid::FlexGrid* list) {
    // The grid is used only when the window is made. A later call with another grid still gets the
    // first window and its grid.
    if (!theWindow) theWindow = new frmSearch(list);
    return *theWindow;
}

void frmSearch::unload() {
    if (theWindow) theWindow->close();
}

frmSearch::frmSearch(grid::FlexGrid* list) : QWidget(nullptr, Qt::Window), list_(list) {
    setObjectName(u"frmSearch"_s);
    setWindowTitle(u"簡易検索"_s);
    // With delete-on-close, closing by 中止, Escape or unload destroys the window.
    setAttribute(Qt::WA_DeleteOnClose);
    keywordEdit = forms::named(new QLineEdit(this), u"keywordEdit"_s);
    fromTopCheck = forms::named(new QCheckBox(u"先頭から検索"_s, this), u"fromTopCheck"_s);
    markFoundCheck = forms::named(new QCheckBox(u"検索ﾚｺｰﾄﾞにﾏｰｸをつける"_s, this), u"markFoundCheck"_s);
    // The box starts disabled, and findNext never reads it.
    markFoundCheck->setEnabled(false);
    findNextButton = forms::named(new QPushButton(u"次を検索(&N)"_s, this), u"findNextButton"_s);
    findNextButton->setDefault(true);
    stopButton = forms::named(new QPushButton(u"中止(&S)"_s, this), u"stopButton"_s);
    // Outside a dialog a button takes Enter only when told; a focused one presses itself, as in a dialog.
    findNextButton->setAutoDefault(true);
    stopButton->setAutoDefault(true);

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(u"ｷｰﾜｰﾄﾞ"_s, this), 0, 0);
    layout->addWidget(keywordEdit, 0, 1);
    layout->addWidget(findNextButton, 0, 2);
    layout->addWidget(fromTopCheck, 1, 1);
    layout->addWidget(stopButton, 1, 2);
    layout->addWidget(markFoundCheck, 2, 1);

    connect(findNextButton, &QPushButton::clicked, this, &frmSearch::findNext);
    connect(stopButton, &QPushButton::clicked, this, &QWidget::close);
}

bool frmSearch::event(QEvent* e) {
    // The window is raised whenever it is activated, so it does not stay behind another window.
    if (e->type() == QEvent::WindowActivate) raise();
    return QWidget::event(e);
}

void frmSearch::keyPressEvent(QKeyEvent* e) {
    // Escape with any modifier goes on to the base handler.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        close();  // as 中止
        return;
    }
    // A plain widget has no default button of its own: Enter the keyword box passes on finds the next row.
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // The keypad flag is masked out, so keypad Enter counts. Enter with Shift, Ctrl or Alt goes on
    // to the base handler.
    if (enter && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (findNextButton->isEnabled()) findNextButton->click();
        return;
    }
    QWidget::keyPressEvent(e);
}

// The window opens over the list: moved above or below the row just found, so the user sees it.
void frmSearch::keepClearOfCurrentRow() {
    const QRect cell = list_->visualRect(list_->currentIndex());
    // Nothing happens when the window is hidden or the grid has no valid current cell.
    if (!isVisible() || !cell.isValid()) return;
    const QWidget* view = list_->viewport();
    // The band spans the whole width of the viewport at the row's height, in screen coordinates.
    const QRect band(view->mapToGlobal(QPoint(0, cell.top())), QSize(view->width(), cell.height()));
    const QRect frame = frameGeometry();
    if (!frame.intersects(band)) return;
    const QRect screen = forms::availableScreenArea(frame);
    QRect below = frame, above = frame;
    below.moveTop(band.bottom() + 1);
    above.moveBottom(band.top() - 1);
    // For example, a band from 700 to 719 on a screen from 0 to 799 leaves 80 below and 700 above.
    const int roomBelow = screen.bottom() - band.bottom(), roomAbove = band.top() - screen.top();
    // The choice goes in order: below when it fits or the screen area is empty, then above when it
    // fits, then the side with more room. In the example, a 200-high window does not fit below
    // (720–919) but fits above (500–699), so it goes above.
    const QRect to = screen.isEmpty() || screen.contains(below) ? below
                     : screen.contains(above)                   ? above
                     : roomBelow >= roomAbove                   ? below
                                                                : above;
    move(to.topLeft());
}

void frmSearch::findNext() {
    const QString text = keywordEdit->text();
    if (text != LastKeyword || NextRow == -1 || fromTopCheck->isChecked()) {
        // The box is cleared, so the next press goes on from the row found.
        fromTopCheck->setChecked(false);
        LastKeyword = text;
        // NextRow counts grid rows from 1, so row index = NextRow - 1.
        NextRow = 1;
    }
    const int rows = list_->rows();
    const int cols = list_->cols();
    const auto holds = [&](int row) {
        for (int c = 0; c < cols; ++c)
            if (list_->textMatrix(row, c).contains(text, Qt::CaseSensitive)) return true;
        return false;
    };
    const auto found = [&](int row) {
        list_->selectRange(row, 0, row, cols - 1);
        // For example, a match at index 4, which is grid row 5, sets NextRow to 6, so the next
        // press starts at index 5.
        NextRow = row + 2;
        keepClearOfCurrentRow();
    };
    if (const auto* addresses = dynamic_cast<const AddressList*>(list_->dataSource())) {
        // The book names the rows that may hold the text: only those are read, not every page before them.
        QSet<QString> ticks;
        // The keys of the check columns go to nextCandidate with the keyword.
        for (int c = 0; c < cols; ++c)
            if (list_->isCheckColumn(c)) ticks << list_->colKey(c);
        for (qint64 r = NextRow; r <= rows; ++r) {
            const int row = addresses->nextCandidate(text, ticks, static_cast<int>(r - 1));
            // A negative or out-of-range candidate ends the search.
            if (row < 0 || row >= rows) break;
            // A candidate is still checked cell by cell before it counts as found.
            if (holds(row)) return found(row);
            // After a miss at index 7, r becomes 8 and then 9 after the loop step, so the next
            // candidate is looked for from index 8.
            r = row + 1;
        }
        // -1 makes the next press start from the top.
        NextRow = -1;
        return;
    }
    // Without an AddressList source, every row from NextRow to the end is read.
    for (qint64 r = NextRow; r <= rows; ++r) {
        const int row = static_cast<int>(r - 1);
        if (holds(row)) return found(row);
    }
    NextRow = -1;
}
