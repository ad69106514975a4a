/*
 * Drives condgrid::EntryRows over a two-column grid and checks the dialog frame that buildFrame
 * makes. The Grid helper wires the entry's callbacks to its own grid. A row is blank when its
 * value cell is empty, and a new row gets only its number. next stands in as the stored set's next
 * number.
 */
#include "platform/grid/FlexGrid.h"
#include "windowparts/CondGridFrame.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// A grid of (sno, value) rows; a row without a value is blank. The stored set has taken numbers below next.
struct Grid {
    explicit Grid(const QStringList& rows) {
        grid.setCols(2);
        for (const QString& r : rows) grid.addItem(r);
        // The lambdas capture this, so a Grid must stay where it was built.
        entry = {&grid, 0, [this](int row) { return grid.textMatrix(row, 1).isEmpty(); },
                 [this](int sno) { grid.addItem(QString::number(sno) + u"\t"_s); }, [this] { return next; },
                 [this] { ++widthsSet; }};
    }
    QStringList snos() const {
        QStringList out;
        for (int r = 0; r < grid.rows(); ++r) out << grid.textMatrix(r, 0);
        return out;
    }
    grid::FlexGrid grid;
    condgrid::EntryRows entry;
    int next = 1;
    int widthsSet = 0;
};

TEST(CondGridFrame, ClickKeepsOneEntryRowAtTheEnd) {
    const struct {
        const char* what;
        QStringList rows;
        int next;
        int clicked;  // -1: a click on no row
        QStringList after;
    } cases[] = {
        {"filled last row: entry after the larger number", {u"1\ta"_s, u"4\tb"_s}, 3, 1, {u"1"_s, u"4"_s, u"5"_s}},
        {"filled last row: the stored set's number wins", {u"1\ta"_s}, 7, 0, {u"1"_s, u"7"_s}},
        {"blank row not last leaves the grid", {u"1\ta"_s, u"2\t"_s, u"3\tc"_s}, 4, 1, {u"1"_s, u"3"_s}},
        {"blank last row stays", {u"1\ta"_s, u"2\t"_s}, 3, 1, {u"1"_s, u"2"_s}},
        {"filled middle row changes nothing", {u"1\ta"_s, u"2\tb"_s, u"3\t"_s}, 4, 0, {u"1"_s, u"2"_s, u"3"_s}},
        {"no row, empty grid: an entry row", {}, 5, -1, {u"5"_s}},
        {"no row, last row filled: an entry row", {u"2\tb"_s}, 1, -1, {u"2"_s, u"3"_s}},
        {"no row, last row blank: nothing", {u"2\t"_s}, 1, -1, {u"2"_s}},
    };
    // A new entry row takes the larger of the last number plus one and next. Rows 1 and 4 with
    // next 3 give 5; row 1 with next 7 gives 7. A fresh Grid for each case keeps the cases apart.
    for (const auto& c : cases) {
        Grid g(c.rows);
        g.next = c.next;
        if (c.clicked >= 0) g.grid.selectRow(c.clicked);
        g.entry.click();
        EXPECT_EQ(g.snos(), c.after) << c.what;
    }
}

TEST(CondGridFrame, DeleteRemovesTheRowOnlyOnceItsStoredRowIsGone) {
    Grid g({u"1\ta"_s, u"2\tb"_s});
    g.grid.selectRow(1);
    int deleted = 0;
    // The stored row goes first. The callback gets sno 2, and grid row 1 is removed only after it
    // returns. The throwing callback on row 0 leaves the grid as it was.
    g.entry.deleteCurrent([&](int sno) { deleted = sno; });
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(g.snos(), QStringList{u"1"_s});

    g.grid.selectRow(0);
    EXPECT_THROW(g.entry.deleteCurrent([](int) { throw std::runtime_error("locked"); }), std::runtime_error);
    EXPECT_EQ(g.snos(), QStringList{u"1"_s});
}

TEST(CondGridFrame, FrameNamesItsControlsAndCancelRejects) {
    QDialog dialog;
    const condgrid::Frame f = condgrid::buildFrame(&dialog, u"置換条件の設定"_s, u"氏名"_s);
    EXPECT_EQ(dialog.windowTitle(), u"置換条件の設定"_s);
    EXPECT_EQ(f.fieldLabel->text(), u"氏名"_s);
    EXPECT_EQ(f.conditionGrid->objectName(), u"conditionGrid"_s);
    EXPECT_EQ(f.deleteButton->text(), u"削除"_s);
    EXPECT_EQ(f.cancelButton->objectName(), u"cancelButton"_s);
    dialog.show();
    // A click on cancel rejects the shown dialog, and that also hides it.
    f.cancelButton->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
