/*
 * Tests FlexGrid bound to a DataSource. They cover reading only the rows in view, turning source
 * values into texts and tick boxes, and reporting a failing source once and outside paints. They
 * also check that captions, column layout and tick writes go through the source. Removals, moves
 * and insertions that the source reports must keep the selection, the current row and the scroll
 * place, or fall back to a full reread when the report does not agree with the source. IdSource
 * and the Removal and Shift tables drive the parameterised cases.
 */
#include "platform/grid/tests/GridFixture.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QScrollBar>

#include <algorithm>

namespace {

using grid::FlexGrid;
using namespace gridtest;

TEST(Bound, ShowsAHundredThousandRowsAskingOnlyForTheFirstScreen) {
    FakeSource source;
    source.rows = 100000;
    FlexGrid g;
    g.setDataSource(&source);
    showGrid(g);
    QCoreApplication::processEvents();
    EXPECT_EQ(g.rows(), 100000);
    EXPECT_FALSE(source.rowsAsked.empty());  // it did draw
    // Fewer than a thousand rows read, the highest below 1000: only the first screen was asked
    // for.
    EXPECT_LT(source.rowsAsked.size(), 1000u);
    EXPECT_LT(*source.rowsAsked.rbegin(), 1000);

    // To the last row and a typed key (Qt would search every row for it): still a screenful.
    source.rowsAsked.clear();
    g.selectRow(99999);
    g.setFocus();
    // A typed letter starts Qt's keyboard search, which goes through match(); SourceModel::match
    // returns nothing, so the key reads no rows.
    QTest::keyClick(&g, Qt::Key_X);
    QCoreApplication::processEvents();
    EXPECT_EQ(g.row(), 99999);
    EXPECT_LT(source.rowsAsked.size(), 1000u);
    // Every row read after the jump lies at or past 99000, near the last screen.
    EXPECT_GE(*source.rowsAsked.begin(), 99000);
    EXPECT_EQ(g.textMatrix(99999, 1), u"r99999c1"_s);
}

TEST(Bound, CellTextsFromSourceValues) {
    FakeSource source;
    source.rows = 2;
    // Row 0: Null, 42, true; row 1: an empty string, false, and a null string in the column that
    // becomes a tick column.
    source.values = {
        {{0, 0}, QVariant()},     {{0, 1}, 42},          {{0, 2}, true},
        {{1, 0}, QString()},      {{1, 1}, false},       {{1, 2}, QVariant(QMetaType(QMetaType::QString))},
    };
    FlexGrid g;
    g.setDataSource(&source);
    g.setCheckColumn(2, true);
    // Traced: Null gives "", 42 gives "42", true in the tick column gives "", then "", false
    // outside a tick column gives "False", and the null string gives "".
    EXPECT_EQ(cells(g), u",42,|,False,"_s);  // a tick box has no text; a bool elsewhere says so
    EXPECT_EQ(indexAt(g, 0, 2).data(Qt::DisplayRole), QVariant());
    EXPECT_EQ(indexAt(g, 0, 2).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // A null string in a check column is not a Bool, so the cell has no check state at all.
    EXPECT_FALSE(indexAt(g, 1, 2).data(Qt::CheckStateRole).isValid());  // Null: no box
    EXPECT_TRUE(g.isChecked(0, 2));
    EXPECT_FALSE(g.isChecked(1, 2));

    // With the column no longer a check column, the same bool shows as text.
    g.setCheckColumn(2, false);
    EXPECT_EQ(g.textMatrix(0, 2), u"True"_s);
}

TEST(Bound, AFailingSourceShowsWhatItCanAndIsReportedOnce) {
    FakeSource source;
    source.rows = 10;
    // Reading rows 1 and 2 throws, with the messages the test expects below.
    source.badRows = {1, 2};
    FlexGrid g;
    QStringList reports;
    g.sourceError = [&](const QString& reason) { reports << reason; };
    g.setDataSource(&source);
    showGrid(g);
    // repaint paints at once, so the bad rows are read inside the paint.
    g.viewport()->repaint();  // paints ask for the bad rows; nothing may leave the grid
    EXPECT_TRUE(reports.isEmpty());  // not from inside the paint
    QCoreApplication::processEvents();
    g.viewport()->repaint();
    QCoreApplication::processEvents();
    // Two rows failed but only the first reason arrives, and only once.
    EXPECT_EQ(reports, QStringList{u"row 1 damaged"_s});
    QString reason;
    EXPECT_TRUE(g.sourceFailed(&reason));
    EXPECT_EQ(reason, u"row 1 damaged"_s);
    EXPECT_EQ(g.rows(), 10);
    EXPECT_EQ(g.textMatrix(0, 1), u"r0c1"_s);
    EXPECT_EQ(g.textMatrix(1, 1), QString());
    EXPECT_EQ(g.textMatrix(3, 1), u"r3c1"_s);

    // A refresh starts afresh; a report still queued from before it is dropped.
    source.badRows = {};
    // A refresh resets the model: failure and failed rows are forgotten, and row 1 reads again.
    g.refresh();
    EXPECT_FALSE(g.sourceFailed());
    EXPECT_EQ(g.textMatrix(1, 1), u"r1c1"_s);
    source.badRows = {4};
    // Row 4 fails through textMatrix, outside any paint; the failure is noted at once, but the
    // report waits in the queue.
    EXPECT_EQ(g.textMatrix(4, 1), QString());
    EXPECT_TRUE(g.sourceFailed());
    source.badRows = {};
    // This refresh comes before the queued report runs, so the report sees a newer reset and is
    // dropped: still one report.
    g.refresh();
    QCoreApplication::processEvents();
    EXPECT_EQ(reports.size(), 1);

    // A count that fails shows no rows.
    source.badCount = true;
    g.refresh();
    EXPECT_EQ(g.rows(), 0);
    g.viewport()->repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(reports, (QStringList{u"row 1 damaged"_s, u"count failed"_s}));
}

TEST(Bound, CaptionsAreTheColumnNamesUntilChanged) {
    FakeSource source;
    FlexGrid g;
    g.setDataSource(&source);
    // With no caption set, the column shows the source's column name.
    EXPECT_EQ(g.headerText(0), u"氏名"_s);
    g.setHeaderText(1, u"所在地"_s);
    EXPECT_EQ(g.headerText(1), u"所在地"_s);
    // Captions travel with their columns: moving position 0 to 2 gives the order 1, 2, 0, so
    // position 0 now shows the caption set on column 1.
    g.setColPosition(0, 2);
    EXPECT_EQ(g.headerText(2), u"氏名"_s);
    EXPECT_EQ(g.headerText(0), u"所在地"_s);
}

TEST(Bound, CodesShowTheirLabelsButReadAsCodes) {
    FakeSource source;
    source.rows = 1;
    source.values.insert({0, 1}, u"2"_s);
    FlexGrid g;
    g.setDataSource(&source);
    g.setColComboList(1, u"#1;部分一致|#2;先頭一致"_s);
    // textMatrix gives the stored code 2, while the display role shows its label from the list.
    EXPECT_EQ(g.textMatrix(0, 1), u"2"_s);
    EXPECT_EQ(indexAt(g, 0, 1).data(Qt::DisplayRole).toString(), u"先頭一致"_s);
}

class BoundTicks : public ::testing::Test {
protected:
    FakeSource source;
    FlexGrid g;
    std::unique_ptr<Recorder> events;

    void SetUp() override {
        source.rows = 3;
        // Column 2 holds false, true, false for rows 0 to 2.
        for (int r = 0; r < 3; ++r) source.values.insert({r, 2}, r == 1);
        g.setDataSource(&source);
        g.setCheckColumn(2, true);
        // From here on, position 0 shows source column 2, so tickBox(g, r, 0) clicks source column
        // 2.
        g.setColPosition(2, 0);  // the tick boxes shown first
        showGrid(g);
        events = std::make_unique<Recorder>(g);
    }
};

TEST_F(BoundTicks, AClickStoresThroughTheSource) {
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, tickBox(g, 0, 0));
    ASSERT_EQ(source.writes.size(), 1);
    EXPECT_EQ(source.writes.first().row, 0);
    // The write goes to the source column, 2, not to the shown position 0.
    EXPECT_EQ(source.writes.first().column, 2);
    EXPECT_EQ(source.writes.first().value, QVariant(true));
    EXPECT_TRUE(g.isChecked(0, 0));
    // cellChanged names the shown position, 0,0.
    EXPECT_EQ(events->only(u"cellChanged"_s), QStringList{u"cellChanged 0,0"_s});
}

TEST_F(BoundTicks, ARefusedWriteKeepsTheOldTick) {
    // The source answers false to every write from here on.
    source.refuse = true;
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, tickBox(g, 1, 0));
    // The write was tried once and refused, so row 1 stays ticked in both the grid and the model.
    EXPECT_EQ(source.writes.size(), 1);
    EXPECT_TRUE(g.isChecked(1, 0));
    EXPECT_EQ(indexAt(g, 1, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    g.setChecked(1, 0, false);
    EXPECT_EQ(source.writes.size(), 2);
    EXPECT_TRUE(g.isChecked(1, 0));
    EXPECT_EQ(events->only(u"cellChanged"_s), QStringList());
}

TEST_F(BoundTicks, AWriteThatThrowsKeepsTheOldTickAndIsReported) {
    // Writes now throw, with "write failed" as the reason.
    source.badWrite = true;
    QString reported;
    g.sourceError = [&](const QString& reason) { reported = reason; };
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, tickBox(g, 1, 0));
    EXPECT_TRUE(g.isChecked(1, 0));
    EXPECT_EQ(events->only(u"cellChanged"_s), QStringList());
    QCoreApplication::processEvents();
    // The throw reaches sourceError only once the queued report runs.
    EXPECT_EQ(reported, u"write failed"_s);
}

TEST_F(BoundTicks, SetCheckedStoresThroughTheSourceToo) {
    g.setChecked(2, 0, true);
    ASSERT_EQ(source.writes.size(), 1);
    EXPECT_EQ(source.writes.first().column, 2);
    EXPECT_TRUE(g.isChecked(2, 0));
    EXPECT_EQ(events->only(u"cellChanged"_s), QStringList{u"cellChanged 2,0"_s});
}

TEST_F(BoundTicks, OtherCellsAreReadOnly) {
    gridtest::doubleClick(g.viewport(), centre(g, 1, 1));
    g.setCurrentIndex(indexAt(g, 1, 1));
    QTest::keyClick(&g, Qt::Key_F2);
    EXPECT_EQ(g.editWindow(), nullptr);
    EXPECT_EQ(g.viewport()->findChild<QLineEdit*>(), nullptr);
    // None of these changes a bound grid: the counts stay as the source has them, and no write
    // reaches it.
    g.setTextMatrix(1, 1, u"x"_s);
    g.addItem(u"x\ty\tz"_s);
    g.setRows(10);
    g.setCols(1);
    g.removeItem(0);
    EXPECT_EQ(g.rows(), 3);
    EXPECT_EQ(g.cols(), 3);
    // Position 1 shows source column 0, since the tick column was moved to the front.
    EXPECT_EQ(g.textMatrix(0, 1), u"r0c0"_s);
    EXPECT_TRUE(source.writes.isEmpty());
}

// Keys a b c, moved to c a b, b hidden, c 2160 twips wide; the grid shown.
void layOut(FlexGrid& g) {
    g.setColKey(0, u"a"_s);
    g.setColKey(1, u"b"_s);
    g.setColKey(2, u"c"_s);
    // c goes to the front, so position 2 is now b; the hide and the width below apply to b and c.
    g.setColPosition(2, 0);
    g.setColHidden(2, true);
    // 2160 twips is one and a half inches at 1440 twips an inch.
    g.setColWidth(0, 2160);
    showGrid(g);
}

void expectLaidOut(const FlexGrid& g) {
    EXPECT_EQ(keys(g), (QStringList{u"c"_s, u"a"_s, u"b"_s}));
    EXPECT_EQ(g.colIndex(u"b"_s), 2);
    EXPECT_TRUE(g.colHidden(2));
    EXPECT_FALSE(g.colHidden(0));
    EXPECT_EQ(g.colWidth(0), 2160);
    // Position 0 is c, source column 2, whose column name is 送付.
    EXPECT_EQ(g.headerText(0), u"送付"_s);
}

class BoundLayout : public ::testing::Test {
protected:
    FakeSource source;
    FlexGrid g;

    void SetUp() override {
        source.rows = 20;
        g.setDataSource(&source);
        layOut(g);
    }

    void expectLayoutKept() { expectLaidOut(g); }
};

TEST_F(BoundLayout, RefreshReReadsRowsAndKeepsTheLayout) {
    // Each refresh takes the source's new count, 5, then 0, then 500, and leaves keys, order,
    // hiding and width alone.
    source.rows = 5;
    g.refresh();
    EXPECT_EQ(source.refreshes, 1);
    EXPECT_EQ(g.rows(), 5);
    expectLayoutKept();

    source.rows = 0;
    g.refresh();
    EXPECT_EQ(g.rows(), 0);
    expectLayoutKept();

    source.rows = 500;
    source.values.insert({499, 0}, u"新しい行"_s);
    g.refresh();
    // Row 499 was past the old count of 20; position 1 shows source column 0.
    EXPECT_EQ(g.textMatrix(499, 1), u"新しい行"_s);
    expectLayoutKept();
}

TEST_F(BoundLayout, ASourceWithTheSameColumnsKeepsTheLayout) {
    FakeSource other;
    other.rows = 3;
    // The other source also has three columns, so the layout stays.
    g.setDataSource(&other);
    EXPECT_EQ(g.dataSource(), &other);
    EXPECT_EQ(g.rows(), 3);
    expectLayoutKept();
}

TEST_F(BoundLayout, ASourceWithOtherColumnsStartsAfresh) {
    FakeSource other;
    other.rows = 3;
    // Four columns do not match the three laid out: keys, order and hiding are dropped, and
    // captions come from the new names.
    other.names = {u"一"_s, u"二"_s, u"三"_s, u"四"_s};
    g.setDataSource(&other);
    EXPECT_EQ(keys(g), (QStringList{u""_s, u""_s, u""_s, u""_s}));
    EXPECT_EQ(g.colIndex(u"a"_s), -1);
    for (int c = 0; c < 4; ++c) {
        EXPECT_FALSE(g.colHidden(c));
        EXPECT_EQ(g.headerText(c), other.names.at(c));
        EXPECT_EQ(g.textMatrix(0, c), QString(u"r0c"_s + QString::number(c)));
    }
}

TEST_F(BoundLayout, UnbindingEmptiesTheGrid) {
    g.setDataSource(nullptr);
    EXPECT_EQ(g.dataSource(), nullptr);
    EXPECT_EQ(g.rows(), 0);
    EXPECT_EQ(g.cols(), 0);
    source.rowsAsked.clear();
    QCoreApplication::processEvents();
    // An unbound grid reads nothing when events run.
    EXPECT_TRUE(source.rowsAsked.empty());

    // Unbound again, the grid takes columns and rows of its own.
    g.setCols(2);  // an unbound grid again
    g.addItem(u"a\tb"_s);
    EXPECT_EQ(cells(g), u"a,b"_s);
    EXPECT_EQ(keys(g), (QStringList{u""_s, u""_s}));
}

TEST(Bound, BindingKeepsTheColumnsOfAnUnboundGridOfTheSameCount) {
    FlexGrid g;
    g.setCols(3);
    g.setColKey(0, u"a"_s);
    g.setColPosition(0, 2);
    g.setColHidden(0, true);
    g.addItem(u"x\ty\tz"_s);
    FakeSource source;
    source.rows = 2;
    // Both have three columns, so key a stays on its column, now at position 2, and position 0
    // stays hidden.
    g.setDataSource(&source);
    EXPECT_EQ(g.colIndex(u"a"_s), 2);
    EXPECT_TRUE(g.colHidden(0));
    // Position 2 holds the column first at 0, so it shows source column 0.
    EXPECT_EQ(g.textMatrix(1, 2), u"r1c0"_s);
    g.setDataSource(nullptr);
    EXPECT_EQ(g.rows(), 0);  // the unbound rows went with the binding
}

// Rows of ids, taken out by the test as a source takes out rows it deleted.
class IdSource : public grid::DataSource {
public:
    QList<int> ids;
    mutable bool askedPastTheEnd = false;
    int refreshes = 0;

    int rowCount() const override { return static_cast<int>(ids.size()); }
    int columnCount() const override { return 3; }
    QString columnName(int column) const override { return QStringList{u"氏名"_s, u"住所"_s, u"送付"_s}.value(column); }
    // Reads past the rows return Null and set askedPastTheEnd, which tests check to catch reads
    // made with old counts.
    QVariant value(int row, int column) const override {
        if (row < 0 || row >= ids.size()) {
            askedPastTheEnd = true;
            return {};
        }
        // Example: id 3 at column 1 reads "a3c1"; shownIds keeps the part before 'c'.
        return QString(u'a' + QString::number(ids[row]) + u'c' + QString::number(column));
    }
    bool setValue(int, int, const QVariant&) override { return false; }
    void refresh() override { ++refreshes; }
    void take(const QList<int>& rows) {
        // From the end backwards, so the indices still to remove stay valid.
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) ids.removeAt(*it);
    }
};

struct Removal {
    const char* name;
    QList<int> removed;
    int firstSelected, lastSelected;  // the first is the current row
    QList<int> selectedAfter;         // empty: none
    int currentAfter;
};

std::ostream& operator<<(std::ostream& out, const Removal& r) { return out << r.name; }

class BoundRemoval : public ::testing::TestWithParam<Removal> {
protected:
    IdSource source;
    FlexGrid g;

    void SetUp() override {
        for (int id = 0; id < 10; ++id) source.ids << id;
        g.setMultiRowSelection(true);
        g.setDataSource(&source);
        layOut(g);
    }
    QStringList shownIds() const {
        QStringList out;
        for (int r = 0; r < g.rows(); ++r) out << g.textMatrix(r, 1).section(u'c', 0, 0);
        return out;
    }
};

// The rows go, the others keep their order, selection and columns, and nothing is read again; in more than
// two runs the grid reads its rows again (a reset: no selection, no current row).
TEST_P(BoundRemoval, RowsTheSourceTookOutLeaveTheGrid) {
    const Removal k = GetParam();
    // Selects rows firstSelected to lastSelected over all three columns; firstSelected becomes the
    // current row.
    g.selectRange(k.firstSelected, 0, k.lastSelected, 2);
    QStringList expected = shownIds();
    // From the end, as the source takes them, so each index still points at the row it names.
    for (auto it = k.removed.rbegin(); it != k.removed.rend(); ++it) expected.removeAt(*it);
    int changes = 0;
    g.selChange = [&] { ++changes; };

    source.take(k.removed);
    g.removeRows(k.removed);
    QCoreApplication::processEvents();
    EXPECT_EQ(g.rows(), expected.size());
    EXPECT_EQ(shownIds(), expected);
    // Example "middle": rows 3 to 6 selected, 4 and 5 go, so rows 3 and 6 are left at 3 and 4.
    // "twoRuns" keeps 0, 3, 4, 5 at 0 to 3. "threeRunsReadAgain" is past kMostRuns, so a reset
    // leaves no selection and no current row.
    EXPECT_EQ(g.selectedRows(), k.selectedAfter);
    EXPECT_EQ(g.row(), k.currentAfter);
    EXPECT_GE(changes, 1);
    EXPECT_EQ(source.refreshes, 0);
    // No refresh and no read past the end: the grid followed the removal without asking the source
    // again.
    EXPECT_FALSE(source.askedPastTheEnd);
    expectLaidOut(g);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoundRemoval,
    ::testing::Values(Removal{"start", {0, 1, 2}, 0, 3, {0}, 0}, Removal{"middle", {4, 5}, 3, 6, {3, 4}, 3},
                      Removal{"end", {8, 9}, 8, 9, {}, 7}, Removal{"all", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0, 9, {}, -1},
                      Removal{"twoRuns", {1, 2, 6}, 0, 6, {0, 1, 2, 3}, 0},
                      Removal{"threeRunsReadAgain", {1, 3, 5}, 0, 5, {}, -1}),
    [](const ::testing::TestParamInfo<Removal>& param) { return std::string(param.param.name); });

// Rows the source did not take out, or that the grid does not hold: the grid takes the source's rows again.
TEST_F(BoundRemoval, RowsThatDoNotAgreeWithTheSourceReadItAgain) {
    const struct {
        const char* name;
        QList<int> taken;  // what the source took out
        QList<int> told;   // what the grid hears
    } cases[] = {{"not taken", {}, {2}},
                 {"other count", {2, 3}, {2}},
                 {"past the end", {9}, {10}},
                 {"not ascending", {2, 3}, {3, 2}},
                 {"twice", {2}, {2, 2}}};
    for (const auto& k : cases) {
        source.ids.clear();
        for (int id = 0; id < 10; ++id) source.ids << id;
        // Each case starts from ten rows, read again.
        g.reloadRows();
        g.selectRange(4, 0, 6, 2);
        source.take(k.taken);
        g.removeRows(k.told);
        QCoreApplication::processEvents();
        EXPECT_EQ(g.rows(), source.rowCount()) << k.name;
        // Any of these falls back to a reset, which clears the selection.
        EXPECT_TRUE(g.selectedRows().isEmpty()) << k.name;
        EXPECT_FALSE(source.askedPastTheEnd) << k.name;
    }
}

// A row the source moved or added itself: the rows show their new places, the selection and the current
// row stay with their rows (ids), the view keeps its scroll place, and nothing is read again.
constexpr int kRows = 100;  // a grid longer than its view

struct Shift {
    const char* name;
    int from;  // -1: a row added at `to`
    int to;
    QList<QPair<int, int>> selected;  // ranges of rows
    int current;
};

std::ostream& operator<<(std::ostream& out, const Shift& s) { return out << s.name; }

class BoundShift : public ::testing::TestWithParam<Shift> {
protected:
    // With Qt's per-row scrolling, the scroll bar value is the first row in view.
    static constexpr int kTop = 40;  // the first row in view
    IdSource source;
    FlexGrid g;

    void SetUp() override {
        for (int id = 0; id < kRows; ++id) source.ids << id;
        g.setMultiRowSelection(true);
        g.setDataSource(&source);
        layOut(g);
        g.verticalScrollBar()->setValue(kTop);
    }
    QList<int> idsOf(const QList<int>& rows) const {
        QList<int> out;
        for (int r : rows) out << source.ids.value(r, -1);
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_P(BoundShift, RowsFollowTheSourceAndTheViewStays) {
    const Shift k = GetParam();
    for (const auto& [top, bottom] : k.selected)
        g.selectionModel()->select(QItemSelection(g.model()->index(top, 0), g.model()->index(bottom, 2)),
                                   QItemSelectionModel::Select);
    g.selectionModel()->setCurrentIndex(g.model()->index(k.current, 1), QItemSelectionModel::NoUpdate);
    g.verticalScrollBar()->setValue(kTop);
    const QList<int> selectedIds = idsOf(g.selectedRows());
    const int currentId = source.ids[k.current];
    g.textMatrix(kTop, 1);  // drawn before
    if (k.from < 0) {
        // Id 1000 is not among the ids 0 to 99, so the new row can be told apart.
        source.ids.insert(k.to, 1000);
        g.rowInserted(k.to);
    } else {
        source.ids.move(k.from, k.to);
        // Example "downPastTheView": id 42 moves to row 90 and rows 43 to 90 move up one, so
        // selected ids 42 and 44 to 46 end up at rows 90 and 43 to 45.
        g.rowMoved(k.from, k.to);
    }
    QCoreApplication::processEvents();

    ASSERT_EQ(g.rows(), source.ids.size());
    // Checks the first row, the destination, the top of the view and the last row against the
    // source.
    for (int r : {0, k.to, kTop, g.rows() - 1})
        EXPECT_EQ(g.textMatrix(r, 1), source.value(r, 0).toString()) << r;
    EXPECT_EQ(idsOf(g.selectedRows()), selectedIds);
    EXPECT_EQ(source.ids.value(g.row()), currentId);
    // The view stays at row 40 even when a row was added or moved above it.
    EXPECT_EQ(g.verticalScrollBar()->value(), kTop);
    EXPECT_EQ(source.refreshes, 0);
    EXPECT_FALSE(source.askedPastTheEnd);
    expectLaidOut(g);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoundShift,
    ::testing::Values(Shift{"downPastTheView", 42, 90, {{42, 42}, {44, 46}}, 42},
                      Shift{"upFromBelowTheView", 95, 41, {{45, 50}}, 47},
                      Shift{"inPlace", 43, 43, {{43, 43}}, 43},
                      Shift{"withinOneSelection", 10, 60, {{5, 70}}, 10},
                      Shift{"acrossTheEdgesOfSelections", 20, 80, {{15, 25}, {75, 85}}, 80},
                      Shift{"lastToFirstAllSelected", kRows - 1, 0, {{0, kRows - 1}}, kRows - 1},
                      Shift{"addedAboveTheView", -1, 3, {{2, 6}}, 5},
                      Shift{"addedInTheView", -1, 45, {{44, 47}}, 47},
                      Shift{"addedAtTheEnd", -1, kRows, {{kRows - 1, kRows - 1}}, kRows - 1}),
    [](const ::testing::TestParamInfo<Shift>& param) { return std::string(param.param.name); });

// A place the grid does not hold, or a count that does not agree, reads the rows again.
TEST_F(BoundShift, PlacesThatDoNotAgreeWithTheSourceReadItAgain) {
    const struct {
        const char* name;
        int added;  // rows the source added
        int from, to;  // from -1: told of an added row
    } cases[] = {{"moved past the end", 0, 5, kRows}, {"moved from nowhere", 0, -2, 5},
                 {"moved but one was added", 1, 5, 6}, {"added but none was", 0, -1, 5},
                 {"added past the end", 1, -1, kRows + 2}};
    for (const auto& k : cases) {
        source.ids.clear();
        for (int id = 0; id < kRows; ++id) source.ids << id;
        g.reloadRows();
        g.selectRange(4, 0, 6, 2);
        for (int i = 0; i < k.added; ++i) source.ids << kRows + i;
        if (k.from == -1)
            g.rowInserted(k.to);
        else
            g.rowMoved(k.from, k.to);
        QCoreApplication::processEvents();
        EXPECT_EQ(g.rows(), source.rowCount()) << k.name;
        EXPECT_TRUE(g.selectedRows().isEmpty()) << k.name;
        EXPECT_FALSE(source.askedPastTheEnd) << k.name;
    }
}

TEST(Bound, RefreshOfAnUnboundGridDoesNothing) {
    FlexGrid g;
    g.setCols(1);
    g.addItem(u"a"_s);
    // Unbound, refresh has no source to ask, and the grid's own rows stay.
    g.refresh();
    EXPECT_EQ(cells(g), u"a"_s);
}

}  // namespace
