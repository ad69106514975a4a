/*
 * Tests FlexGrid's cell storage through its public calls: tab-separated rows added by position,
 * reads and writes addressed by row and shown column, resizing, row moves and removals, tick
 * boxes, coded combo lists, per-cell looks and the selected-row list. Cells are addressed by shown
 * position, but texts, ticks and looks belong to the cell itself and must follow it when rows or
 * columns move. Tests that send mouse or key input show the grid and build the Recorder only after
 * setup, so the logged events come from the input under test.
 */
#include "platform/grid/tests/GridFixture.h"

#include <QComboBox>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QFont>
#include <QHeaderView>
#include <QIcon>
#include <QStyle>

#include <array>
#include <functional>
#include <vector>

namespace {

using grid::FlexGrid;
using namespace gridtest;

// Texts fill columns by shown position. Inserts at 0 and 1 land ahead of the three rows already
// appended, giving 先頭 then 二番目 first. Both -1 and 99 append. The empty text between two tabs
// leaves the middle cell empty.
TEST(AddItem, FillsRowsByPositionFromTabSeparatedTexts) {
    FlexGrid g;
    g.setCols(3);
    g.addItem(u"山田\t太郎\t東京"_s);
    g.addItem(u"佐藤\t花子"_s);               // a missing trailing cell is empty
    g.addItem(u"鈴木\t一郎\t大阪\t余分"_s);  // more texts than columns: the rest is dropped
    g.addItem(u"先頭"_s, 0);
    g.addItem(u"二番目\t\t空の後"_s, 1);
    g.addItem(u"末尾"_s, -1);
    g.addItem(u"範囲外"_s, 99);  // past the end appends
    EXPECT_EQ(cells(g), u"先頭,,|二番目,,空の後|山田,太郎,東京|佐藤,花子,|鈴木,一郎,大阪|末尾,,|範囲外,,"_s);
    EXPECT_EQ(g.rows(), 7);
}

// After setColPosition(0, 2) the shown order is columns 1, 2, 0, so a goes to column 1, b to
// column 2 and c to column 0. Moving column 0 back to the front shows c, a, b.
TEST(AddItem, FollowsMovedColumns) {
    FlexGrid g;
    g.setCols(3);
    g.setColPosition(0, 2);  // the first column is now shown last
    g.addItem(u"a\tb\tc"_s);
    EXPECT_EQ(cells(g), u"a,b,c"_s);
    g.setColPosition(2, 0);  // back where it was created: its cell moves with it
    EXPECT_EQ(cells(g), u"c,a,b"_s);
}

// Rows or columns past the end, and negative ones, leave every cell unchanged, read as a null
// QString and are never checked.
TEST(Cells, OutOfRangeReadsEmptyAndWritesNothing) {
    FlexGrid g;
    g.setCols(2);
    g.addItem(u"a\tb"_s);
    g.setTextMatrix(5, 0, u"x"_s);
    g.setTextMatrix(0, 7, u"x"_s);
    g.setTextMatrix(-1, -1, u"x"_s);
    EXPECT_EQ(cells(g), u"a,b"_s);
    EXPECT_EQ(g.textMatrix(5, 0), QString());
    EXPECT_EQ(g.textMatrix(0, -1), QString());
    EXPECT_FALSE(g.isChecked(9, 9));
}

// Growing adds empty cells and keeps the old ones. Shrinking to 1x1 discards b, c, d and e, so
// growing again gives empty cells rather than the old texts. A negative row count becomes 0 and
// leaves the column count alone.
TEST(Size, ResizingKeepsTheCellsThatRemain) {
    FlexGrid g;
    g.setRows(2);
    g.setCols(2);
    g.setTextMatrix(0, 0, u"a"_s);
    g.setTextMatrix(0, 1, u"b"_s);
    g.setTextMatrix(1, 0, u"c"_s);
    g.setTextMatrix(1, 1, u"d"_s);

    g.setRows(3);
    g.setCols(3);
    EXPECT_EQ(cells(g), u"a,b,|c,d,|,,"_s);
    g.setTextMatrix(2, 2, u"e"_s);

    g.setRows(1);
    g.setCols(1);
    EXPECT_EQ(cells(g), u"a"_s);
    g.setRows(2);
    g.setCols(2);
    EXPECT_EQ(cells(g), u"a,|,"_s);  // cells cut off do not come back

    g.setRows(-4);
    EXPECT_EQ(g.rows(), 0);
    EXPECT_EQ(g.cols(), 2);
}

// Trimming works by shown position. After moving a to the end, setCols(2) drops a together with
// its key and its cell A. The column added back has an empty key and empty cells.
TEST(Size, FewerColumnsDropsTheOnesShownLast) {
    FlexGrid g;
    g.setCols(3);
    g.setColKey(0, u"a"_s);
    g.setColKey(1, u"b"_s);
    g.setColKey(2, u"c"_s);
    g.addItem(u"A\tB\tC"_s);
    g.setColPosition(0, 2);  // b c a
    g.setCols(2);
    EXPECT_EQ(keys(g), (QStringList{u"b"_s, u"c"_s}));
    EXPECT_EQ(cells(g), u"B,C"_s);
    g.setCols(3);
    EXPECT_EQ(keys(g), (QStringList{u"b"_s, u"c"_s, u""_s}));
    EXPECT_EQ(cells(g), u"B,C,"_s);
}

// Rows A..D, with only B ticked, so the tick shows where B went.
void fillRows(FlexGrid& g) {
    // The second column holds the lower-case name so order() can tell when a row's cells have
    // split. Only B is ticked, in the check column 1.
    g.setCols(2);
    for (const QString& name : {u"A"_s, u"B"_s, u"C"_s, u"D"_s}) g.addItem(QString(name + u'\t' + name.toLower()));
    g.setCheckColumn(1, true);
    g.setChecked(1, 1, true);
}

// "AB*CD": the first column of each row, * for a tick; the second column must stay with its row.
QString order(const FlexGrid& g) {
    // Builds one letter per row, adds * when column 1 is ticked, and adds ! when column 1 no
    // longer holds the lower-case form of column 0.
    QString out;
    for (int r = 0; r < g.rows(); ++r) {
        out += g.textMatrix(r, 0) + (g.isChecked(r, 1) ? u"*"_s : u""_s);
        if (g.textMatrix(r, 1) != g.textMatrix(r, 0).toLower()) out += u'!';
    }
    return out;
}

class RowMoves : public ::testing::Test {
protected:
    FlexGrid g;
    void SetUp() override { fillRows(g); }
    QString order() const { return ::order(g); }
};

// moveRow puts the row at index to of the new list. For {1, 3}, B is taken out of ABCD to give
// ACD, then inserted at 3 to give ACDB. For {0, 2}, BCD with A inserted at 2 gives BCAD. An equal
// pair, a negative from, or a to equal to the row count (4) leaves ABCD.
TEST(RowMove, TheRowEndsUpAtTheTargetIndexWithItsCellsAndTicks) {
    const struct {
        int from;
        int to;
        const char16_t* order;
    } cases[] = {
        {1, 3, u"ACDB*"}, {1, 0, u"B*ACD"}, {0, 2, u"B*CAD"}, {3, 1, u"ADB*C"}, {0, 3, u"B*CDA"},
        {2, 2, u"AB*CD"}, {-1, 2, u"AB*CD"}, {1, 4, u"AB*CD"},  // nothing to move
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        // A fresh grid for each case, because moves on one grid would accumulate.
        FlexGrid g;
        fillRows(g);
        g.moveRow(c.from, c.to);
        EXPECT_EQ(order(g), QString::fromUtf16(c.order));
    }
}

// The current row and the selection both move to the row's new index 3.
TEST_F(RowMoves, CurrentRowFollowsAMove) {
    g.selectRow(1);
    g.moveRow(1, 3);
    EXPECT_EQ(g.row(), 3);
    EXPECT_EQ(g.selectedRows(), QList<int>{3});
}

// Removing A makes the ticked B row 0. Removing index 2 of BCD drops D. Indexes 7 and -1 remove
// nothing.
TEST_F(RowMoves, RemovingARowShiftsTheRestWithTheirTicks) {
    g.removeItem(0);
    EXPECT_EQ(order(), u"B*CD"_s);
    g.removeItem(2);
    EXPECT_EQ(order(), u"B*C"_s);
    g.removeItem(7);
    g.removeItem(-1);
    EXPECT_EQ(order(), u"B*C"_s);
}

// Only cell (1,1) is checkable. Its column has no text, so the box sits alone in the cell.
class TickBoxes : public ::testing::Test {
protected:
    FlexGrid g;
    std::unique_ptr<Recorder> events;

    void SetUp() override {
        g.setCols(3);
        for (int r = 0; r < 3; ++r) g.addItem(u"名前\t\t備考"_s);
        g.setCellCheckable(1, 1, true);
        showGrid(g);
        events = std::make_unique<Recorder>(g);
    }
};

// A click on the box toggles it and reports the cell as row,col, without opening a text editor or
// raising beforeEdit. The log is taken before the second click, so the last check sees only that
// click's event.
TEST_F(TickBoxes, AClickTogglesTheBoxAndReportsTheCell) {
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, tickBox(g, 1, 1));
    EXPECT_TRUE(g.isChecked(1, 1));
    EXPECT_EQ(events->only(u"cellChanged"_s), QStringList{u"cellChanged 1,1"_s});
    EXPECT_EQ(events->only(u"beforeEdit"_s), QStringList());
    EXPECT_EQ(g.editWindow(), nullptr);

    events->take();
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, tickBox(g, 1, 1));
    EXPECT_FALSE(g.isChecked(1, 1));
    EXPECT_EQ(events->only(u"cellChanged"_s), QStringList{u"cellChanged 1,1"_s});
}

// Space on the current checkable cell toggles it the same way as a click.
TEST_F(TickBoxes, SpaceTogglesTheCurrentCell) {
    g.setFocus();
    g.setCurrentIndex(indexAt(g, 1, 1));
    QTest::keyClick(&g, Qt::Key_Space);
    EXPECT_TRUE(g.isChecked(1, 1));
    EXPECT_EQ(events->only(u"cellChanged"_s), QStringList{u"cellChanged 1,1"_s});
    EXPECT_EQ(g.editWindow(), nullptr);  // no text editor on a tick box
}

TEST_F(TickBoxes, OnlyCheckableCellsHaveABox) {
    // The click lands where row 1's box would be, but in row 0, which has no box.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, tickBox(g, 0, 1));  // same place, row without a box
    EXPECT_FALSE(g.isChecked(0, 1));
    EXPECT_EQ(events->only(u"cellChanged"_s), QStringList());
    // A cell without a box returns no CheckStateRole data at all, rather than an unchecked state.
    EXPECT_FALSE(indexAt(g, 0, 1).data(Qt::CheckStateRole).isValid());
    EXPECT_TRUE(indexAt(g, 1, 1).data(Qt::CheckStateRole).isValid());
}

// setCheckColumn gives a box to every row of column 2. After that column is shown first, the click
// at position 0 ticks it, and the change is reported and read at position 0.
TEST_F(TickBoxes, ACheckColumnGivesEveryRowABoxThatFollowsAMove) {
    g.setCheckColumn(2, true);
    g.setColPosition(2, 0);
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, tickBox(g, 2, 0));
    EXPECT_TRUE(g.isChecked(2, 0));
    EXPECT_EQ(events->only(u"cellChanged"_s), QStringList{u"cellChanged 2,0"_s});
    EXPECT_EQ(g.textMatrix(2, 0), u"備考"_s);  // the text stays beside the box
}

// A tick set from code raises cellChanged as a click does. A row that does not exist raises
// nothing, so the count stays at 1.
TEST_F(TickBoxes, SetCheckedFromCodeReportsTheChangeToo) {
    g.setChecked(1, 1, true);
    EXPECT_TRUE(g.isChecked(1, 1));
    EXPECT_EQ(events->only(u"cellChanged"_s), QStringList{u"cellChanged 1,1"_s});
    g.setChecked(8, 1, true);  // no such row
    EXPECT_EQ(events->only(u"cellChanged"_s).size(), 1);
}

// The list has entries split by |, each with a #code and a label after ;. Rows hold codes 1 and 2
// in column 1.
class ComboLists : public ::testing::Test {
protected:
    FlexGrid g;

    void SetUp() override {
        g.setCols(2);
        g.addItem(u"条件\t1"_s);
        g.addItem(u"条件\t2"_s);
        g.setColComboList(1, u"#1;部分一致|#2;先頭一致|#3;完全一致"_s);
    }
    // Reads the text the view draws, which can differ from textMatrix when a combo list maps codes
    // to labels.
    QString shown(int row, int col) const { return indexAt(g, row, col).data(Qt::DisplayRole).toString(); }
};

// textMatrix always returns what was stored. Only the displayed text is mapped: code 3 shows 完全一致,
// code 9 is not in the list and shows as 9, and a list without codes stores and shows the label
// itself.
TEST_F(ComboLists, CellsStoreTheCodeAndShowTheLabel) {
    const struct {
        QString list;
        QString stored;
        QString shown;
    } cases[] = {
        {u"#1;部分一致|#2;先頭一致|#3;完全一致"_s, u"3"_s, u"完全一致"_s},
        {u"#1;部分一致|#2;先頭一致|#3;完全一致"_s, u"9"_s, u"9"_s},  // a code the list lacks shows as is
        {u"#1;部分一致|#2;先頭一致|#3;完全一致"_s, u""_s, u""_s},
        {u"ON|OFF"_s, u"OFF"_s, u"OFF"_s},                          // no codes: the label is stored
        {u""_s, u"2"_s, u"2"_s},                                    // list removed
    };
    // The same grid runs every case, and each setColComboList replaces the previous list,
    // including the empty one that removes it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list.toStdString() + " / " + c.stored.toStdString());
        g.setColComboList(1, c.list);
        g.setTextMatrix(0, 1, c.stored);
        EXPECT_EQ(g.textMatrix(0, 1), c.stored);
        EXPECT_EQ(shown(0, 1), c.shown);
    }
}

// Row 1 stores code 2, so the editor opens on the second label. Key_Down picks the third label,
// and the commit stores its code 3. The event order runs from beforeEdit to cellChanged, and
// validateEdit already carries the new code.
TEST_F(ComboLists, TheEditorListsLabelsAndStoresTheChosenCode) {
    showGrid(g);
    Recorder events(g);
    g.setFocus();
    g.edit(indexAt(g, 1, 1));
    auto* box = qobject_cast<QComboBox*>(g.editWindow());
    ASSERT_NE(box, nullptr);
    QStringList labels;
    for (int i = 0; i < box->count(); ++i) labels.append(box->itemText(i));
    EXPECT_EQ(labels, (QStringList{u"部分一致"_s, u"先頭一致"_s, u"完全一致"_s}));
    EXPECT_EQ(box->currentText(), u"先頭一致"_s);
    EXPECT_EQ(g.editText(), u"先頭一致"_s);

    QTest::keyClick(box, Qt::Key_Down);  // choosing ends the edit
    // Lets queued events run so the editor has closed before it is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(g.editWindow(), nullptr);
    EXPECT_EQ(g.textMatrix(1, 1), u"3"_s);
    EXPECT_EQ(shown(1, 1), u"完全一致"_s);
    EXPECT_EQ(events.log, (QStringList{u"beforeEdit 1,1"_s, u"startEdit 1,1"_s, u"changeEdit"_s,
                                       u"validateEdit 1,1 3"_s, u"afterEdit 1,1"_s, u"cellChanged 1,1"_s}));
}

}  // namespace

namespace {

// The colour belongs to the cell: after row 0 is removed the red cell is (0,0), and after column 0
// is shown second it is read at (0,1). Row 9 is out of range and is ignored. An invalid QColor
// clears the colour.
TEST(CellForeColor, IsDrawnAndMovesWithItsRow) {
    grid::FlexGrid g;
    g.setCols(2);
    g.addItem(u"a\t1"_s);
    g.addItem(u"b\t2"_s);
    const QColor red(255, 0, 0);
    g.setCellForeColor(1, 0, red);
    g.setCellForeColor(9, 0, red);  // out of range: nothing
    EXPECT_EQ(g.model()->index(1, 0).data(Qt::ForegroundRole).value<QColor>(), red);
    EXPECT_FALSE(g.model()->index(0, 0).data(Qt::ForegroundRole).isValid());
    EXPECT_FALSE(g.cellForeColor(1, 1).isValid());
    g.removeItem(0);
    EXPECT_EQ(g.cellForeColor(0, 0), red);
    g.setColPosition(0, 1);  // the colour belongs to the cell, not the position
    EXPECT_EQ(g.cellForeColor(0, 1), red);
    g.setCellForeColor(0, 1, QColor());
    EXPECT_FALSE(g.cellForeColor(0, 1).isValid());
}

// Each look shows up as model data on its own cell, and row 0 has no data for any of the four
// roles. After row 0 is removed and the columns are swapped, cell (1,0) is read at (0,1), and
// column 1's alignment at position 0.
TEST(CellLooks, BackgroundBoldAlignmentAndPictureAreDrawnAndMoveWithTheirCell) {
    grid::FlexGrid g;
    g.setCols(2);
    g.addItem(u"a\t1"_s);
    g.addItem(u"b\t2"_s);
    const QColor face(212, 208, 200);
    g.setCellBackColor(1, 0, face);
    g.setCellBold(1, 0, true);
    g.setCellAlignment(1, 1, Qt::AlignRight | Qt::AlignVCenter);
    g.setCellPicture(1, 1, g.style()->standardIcon(QStyle::SP_ArrowUp));
    const QModelIndex cell = g.model()->index(1, 0);
    EXPECT_EQ(cell.data(Qt::BackgroundRole).value<QColor>(), face);
    EXPECT_TRUE(cell.data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(g.model()->index(1, 1).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_FALSE(g.model()->index(1, 1).data(Qt::DecorationRole).value<QIcon>().isNull());
    for (int role : {Qt::BackgroundRole, Qt::FontRole, Qt::TextAlignmentRole, Qt::DecorationRole})
        EXPECT_FALSE(g.model()->index(0, 0).data(role).isValid()) << role;
    g.removeItem(0);
    g.setColPosition(0, 1);
    EXPECT_EQ(g.cellBackColor(0, 1), face);
    EXPECT_TRUE(g.cellBold(0, 1));
    EXPECT_EQ(g.cellAlignment(0, 0), Qt::AlignRight | Qt::AlignVCenter);
    g.setCellBold(0, 1, false);
    EXPECT_FALSE(g.cellBold(0, 1));
}

// Each cell by position, row after row: its text and the looks set on it (f: red text, b: grey back,
// B: bold, r: right-aligned, p: a picture).
QString looks(const FlexGrid& g) {
    // Exact matches only. Alignment must equal plain AlignRight, so AlignRight|AlignVCenter would
    // not get r.
    QStringList rows;
    for (int r = 0; r < g.rows(); ++r) {
        QStringList row;
        for (int c = 0; c < g.cols(); ++c) {
            QString cell = g.textMatrix(r, c);
            if (g.cellForeColor(r, c) == QColor(255, 0, 0)) cell += u'f';
            if (g.cellBackColor(r, c) == QColor(212, 208, 200)) cell += u'b';
            if (g.cellBold(r, c)) cell += u'B';
            if (g.cellAlignment(r, c) == Qt::AlignRight) cell += u'r';
            // The picture is read through the model, so the shown position is mapped to the model
            // column with logicalIndex.
            if (!g.model()->index(r, g.horizontalHeader()->logicalIndex(c)).data(Qt::DecorationRole).value<QIcon>().isNull()) cell += u'p';
            row << cell;
        }
        rows << row.join(u',');
    }
    return rows.join(u'|');
}

// The base grid gives Af,A2|BbB,B2r|C,C2fp. Cells (0,0) and (2,1) share the same red look.
// Removing the first column means moving it last and trimming, which leaves column 1's looks.
// After rows are cut and grown again, row 1 comes back without B's looks.
TEST(CellLooks, StayWithTheirCellWhenRowsAndColumnsChange) {
    const struct {
        const char* what;
        std::function<void(FlexGrid&)> change;
        const char16_t* after;
    } cases[] = {
        {"nothing", [](FlexGrid&) {}, u"Af,A2|BbB,B2r|C,C2fp"},
        {"a row inserted first", [](FlexGrid& g) { g.addItem(u"N\tN2"_s, 0); }, u"N,N2|Af,A2|BbB,B2r|C,C2fp"},
        {"a row inserted between", [](FlexGrid& g) { g.addItem(u"N"_s, 2); }, u"Af,A2|BbB,B2r|N,|C,C2fp"},
        {"the first row removed", [](FlexGrid& g) { g.removeItem(0); }, u"BbB,B2r|C,C2fp"},
        {"the middle row removed", [](FlexGrid& g) { g.removeItem(1); }, u"Af,A2|C,C2fp"},
        {"a row moved down", [](FlexGrid& g) { g.moveRow(0, 2); }, u"BbB,B2r|C,C2fp|Af,A2"},
        {"a row moved up", [](FlexGrid& g) { g.moveRow(2, 0); }, u"C,C2fp|Af,A2|BbB,B2r"},
        {"a column added", [](FlexGrid& g) { g.setCols(3); }, u"Af,A2,|BbB,B2r,|C,C2fp,"},
        {"the first column removed", [](FlexGrid& g) { g.setColPosition(0, 1), g.setCols(1); }, u"A2|B2r|C2fp"},
        {"rows cut and grown again", [](FlexGrid& g) { g.setRows(1), g.setRows(2); }, u"Af,A2|,"},
        {"a look taken off one of two alike",
         [](FlexGrid& g) { g.setCellForeColor(2, 1, QColor()); }, u"Af,A2|BbB,B2r|C,C2p"},
        {"another look added to one of two alike",
         [](FlexGrid& g) { g.setCellBold(0, 0, true); }, u"AfB,A2|BbB,B2r|C,C2fp"},
        {"one look changed on a cell of two",
         [](FlexGrid& g) { g.setCellBold(1, 0, false); }, u"Af,A2|Bb,B2r|C,C2fp"},
        {"emptied and filled again", [](FlexGrid& g) { g.setRows(0), g.setCols(0), g.setCols(2), g.addItem(u"X\tY"_s); }, u"X,Y"},
        {"unbound afresh", [](FlexGrid& g) { g.setDataSource(nullptr), g.setCols(2), g.addItem(u"X\tY"_s); }, u"X,Y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh grid for each case, so one case's changes never reach the next.
        FlexGrid g;
        g.setCols(2);
        for (const QString& row : {u"A\tA2"_s, u"B\tB2"_s, u"C\tC2"_s}) g.addItem(row);
        g.setCellForeColor(0, 0, QColor(255, 0, 0));
        g.setCellForeColor(2, 1, QColor(255, 0, 0));  // the same look as another cell's
        g.setCellBackColor(1, 0, QColor(212, 208, 200));
        g.setCellBold(1, 0, true);
        g.setCellAlignment(1, 1, Qt::AlignRight);
        g.setCellPicture(2, 1, g.style()->standardIcon(QStyle::SP_ArrowUp));
        c.change(g);
        EXPECT_EQ(looks(g), QString::fromUtf16(c.after));
    }
}

// Rows inserted, removed, cut, grown and moved in any order, past the point where the grid packs its cells
// again: each row keeps its own texts, look and tick, and a new row comes without any of a removed one's.
TEST(CellLooks, StayWithTheirRowsThroughManyRowChanges) {
    // The expected state of one row. A Row left default by resize stands for a grown row with no
    // text, bold or tick.
    struct Row {
        QString text;
        bool bold = false;
        bool ticked = false;
    };
    FlexGrid g;
    g.setCols(2);
    std::vector<Row> expected;
    int made = 0;
    const auto add = [&](int at) {
        // Every 7th row made is bold and every 5th is ticked, so row 0 is both. A tick needs
        // setCellCheckable before setChecked.
        Row r{u"r"_s + QString::number(made), made % 7 == 0, made % 5 == 0};
        ++made;
        g.addItem(r.text + u"\tx"_s, at);
        if (r.bold) g.setCellBold(at, 0, true);
        if (r.ticked) {
            g.setCellCheckable(at, 1, true);
            g.setChecked(at, 1, true);
        }
        expected.insert(expected.begin() + at, r);
    };
    const auto remove = [&](int at) {
        g.removeItem(at);
        expected.erase(expected.begin() + at);
    };
    const auto check = [&](const char* after) {
        SCOPED_TRACE(after);
        // ASSERT stops at the first mismatch, so one shifted row does not flood the output.
        ASSERT_EQ(g.rows(), static_cast<int>(expected.size()));
        for (int r = 0; r < g.rows(); ++r) {
            const Row& e = expected[size_t(r)];
            ASSERT_EQ(g.textMatrix(r, 0), e.text) << r;
            // Rows added by growing have no text, and their second column must read as null rather
            // than x.
            ASSERT_EQ(g.textMatrix(r, 1), e.text.isEmpty() ? QString() : u"x"_s) << r;
            ASSERT_EQ(g.cellBold(r, 0), e.bold) << r;
            ASSERT_EQ(g.isChecked(r, 1), e.ticked) << r;
        }
    };
    for (int i = 0; i < 3000; ++i) add(i);
    // 3000 rows with 2200 removed at a stride of 37, taken modulo the current size, leaves 800.
    for (int i = 0; i < 2200; ++i) remove((i * 37) % static_cast<int>(expected.size()));
    check("most rows removed");
    // Positions run up to the row count inclusive, so some inserts append. This brings the total
    // to 1300.
    for (int i = 0; i < 500; ++i) add((i * 53) % static_cast<int>(expected.size() + 1));
    check("rows inserted where others were");
    for (int i = 0; i < 50; ++i) {
        const int from = (i * 31) % static_cast<int>(expected.size()), to = (i * 17) % static_cast<int>(expected.size());
        g.moveRow(from, to);
        // Mirrors moveRow in the expected list: erase at from, then insert at to, as in the
        // RowMove cases.
        const Row moved = expected[size_t(from)];
        expected.erase(expected.begin() + from);
        expected.insert(expected.begin() + to, moved);
    }
    check("rows moved");
    // 1300 cut to 900, then grown to 1500 with 600 empty rows.
    g.setRows(static_cast<int>(expected.size()) - 400);
    expected.resize(expected.size() - 400);
    g.setRows(static_cast<int>(expected.size()) + 600);
    expected.resize(expected.size() + 600);
    check("rows cut and grown");
    // 300 removals leave 1200. Adding a column must then keep every remaining cell in its row.
    for (int i = 0; i < 300; ++i) remove((i * 41) % static_cast<int>(expected.size()));
    g.setCols(3);
    check("a column added after removals");
    g.setRows(0);
    expected.clear();
    // Each insert goes at 0, so the expected list ends up in reverse order of making.
    for (int i = 0; i < 10; ++i) add(0);
    check("emptied and filled again");
}

// selectedRows lists each row touched by any range once, in ascending order, whatever order or
// overlap the ranges have.
TEST(SelectedRows, ListEachRowOnceInOrder) {
    struct Case {
        std::vector<std::array<int, 4>> ranges;  // top, left, bottom, right, in the order selected
        QList<int> rows;
    };
    const Case cases[] = {
        {{}, {}},
        {{{2, 0, 4, 2}}, {2, 3, 4}},
        {{{2, 0, 4, 0}, {2, 1, 4, 1}}, {2, 3, 4}},                // the same rows, column by column
        {{{6, 0, 8, 0}, {1, 0, 2, 0}}, {1, 2, 6, 7, 8}},          // selected from the bottom up
        {{{1, 0, 5, 0}, {3, 1, 8, 1}}, {1, 2, 3, 4, 5, 6, 7, 8}},  // overlapping
        {{{0, 0, 9, 0}, {4, 1, 5, 1}}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},  // one inside another
        {{{3, 0, 3, 0}, {4, 0, 4, 0}, {0, 1, 0, 1}}, {0, 3, 4}},  // touching
    };
    for (const Case& c : cases) {
        FlexGrid g;
        g.setCols(3);
        for (int r = 0; r < 10; ++r) g.addItem(u"a\tb\tc"_s);
        QItemSelection selection;
        for (const auto& [top, left, bottom, right] : c.ranges)
            selection.select(g.model()->index(top, left), g.model()->index(bottom, right));
        // ClearAndSelect replaces any earlier selection with exactly these ranges.
        g.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        EXPECT_EQ(g.selectedRows(), c.rows) << c.ranges.size() << " ranges";
    }
}

}  // namespace
