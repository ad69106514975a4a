// Marking, deleting and paging selections of a sorted grid give the rows the grid listed when it read
// every page with LIMIT/OFFSET: the same rows in the same order, with the same values and marks.
#include "addressbook/basCommon.h"
#include "lumaro/AddressList.h"
#include "lumaro/frmSearch.h"
#include "lumaro/tests/DeleteWatch.h"
#include "lumaro/tests/MainWindowFixture.h"
#include "lumaro/tests/TiesBook.h"
#include "platform/grid/FlexGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int kAddresses = 650;  // more than three pages of 200

struct Case {
    const char* name;
    int folder;              // tree node: 0 every address, 1 a condition set (ages over 25)
    const char16_t* sortBy;  // empty: the source's own order
    int clicks;              // header clicks: 1 ascending, 2 descending
    int first;               // selected rows
    int size;
};

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

class SortedSelectionTest : public MainWindowTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        path = makeBook(u"sorted.lmdb"_s);
        QList<int> numbers;
        for (int no = 1; no <= kAddresses; ++no) numbers << no;
        tiesbook::write(path, numbers);
        window->OpenDatabase(path);
        grid = window->lvListView;
    }

    void list(const Case& k) {
        tree::Node* node = window->tvTreeView->node(QString::number(k.folder));
        window->tvTreeView->selectNode(node);
        window->NodeClick(node);
        for (int i = 0; i < k.clicks; ++i) grid->beforeSort(grid->colIndex(QString::fromUtf16(k.sortBy)), nullptr);
    }
    // The rows as the grid read them before: the record source, 200 at a time, equal values of a header's
    // order by address number.
    QList<QVariantList> pagedRows() const {
        db::Connection c(basCommon::MakeConnectString(path));
        QList<QVariantList> out;
        QString sql = window->db.RecordSource;
        if (sql.contains(u" ORDER BY "_s)) sql += u", I.ADDRESS_NO"_s;
        for (int offset = 0;; offset += 200) {
            int n = 0;
            for (db::Recordset rs = c.query(sql + u" LIMIT ? OFFSET ?"_s, {200, offset}); !rs.eof();
                 rs.moveNext(), ++n) {
                QVariantList values;
                for (int i = 0; i < rs.fieldCount(); ++i) values << rs.value(i);
                out << values;
            }
            if (n < 200) return out;
        }
    }
    // Every value the grid's source gives, read from the last row up so that pages come out of order.
    QList<QVariantList> listedRows() const {
        const AddressList& source = window->addressList();
        QList<QVariantList> out(source.rowCount());
        for (int row = source.rowCount() - 1; row >= 0; --row)
            for (int col = 0; col < source.columnCount(); ++col) out[row] << source.value(row, col);
        return out;
    }
    QSet<int> marked() const {
        db::Connection c(basCommon::MakeConnectString(path));
        QSet<int> out;
        for (db::Recordset rs = c.query(u"SELECT ADDRESS_NO FROM ADDRESS_INFO WHERE MARK = TRUE"_s); !rs.eof(); rs.moveNext())
            out << rs.value(0).toInt();
        return out;
    }
    static QSet<int> numbers(const QList<QVariantList>& rows, int first, int size) {
        QSet<int> out;
        for (int row = first; row < first + size; ++row) out << rows[row].value(0).toInt();
        return out;
    }
    // The book's indexes on ADDRESS that a statement made, by name.
    QStringList addressIndexes() const {
        db::Connection c(basCommon::MakeConnectString(path));
        QStringList out;
        for (db::Recordset rs = c.query(u"SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'ADDRESS' "
                                        u"AND sql IS NOT NULL ORDER BY name"_s);
             !rs.eof(); rs.moveNext())
            out << rs.value(0).toString();
        return out;
    }
    // Every definition the book holds.
    QStringList schema() const {
        db::Connection c(basCommon::MakeConnectString(path));
        QStringList out;
        for (db::Recordset rs = c.query(u"SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name"_s);
             !rs.eof(); rs.moveNext())
            out << QStringList{rs.text(u"type"_s), rs.text(u"name"_s), rs.text(u"tbl_name"_s), rs.text(u"sql"_s)}.join(u'|');
        return out;
    }
    void select(const Case& k) { grid->selectRange(k.first, 0, k.first + k.size - 1, grid->cols() - 1); }
    // The delete command on the selection (the answers to its messages set by the caller): the values its
    // bar was brought up to. Timers run at 0 here, so its window shows at once.
    QList<int> deleteSelected() {
        DeleteWatch watch;
        window->menuItem(u"mnuEditDeleteRecord"_s)->trigger();
        EXPECT_TRUE(watch.shown);
        return watch.progress;
    }

    QString path;
    grid::FlexGrid* grid = nullptr;
};

TEST_P(SortedSelectionTest, PagesMarksAndDeletesTheRowsListedBefore) {
    const Case k = GetParam();
    list(k);
    const QList<QVariantList> before = pagedRows();
    ASSERT_GE(static_cast<int>(before.size()), k.first + k.size);
    // The first screen, then every row: the same rows, order and values as page by page.
    EXPECT_EQ(grid->textMatrix(0, 0), before[0].value(0).toString());
    EXPECT_EQ(grid->rows(), before.size());
    EXPECT_EQ(listedRows(), before);

    const QSet<int> chosen = numbers(before, k.first, k.size);
    const QSet<int> markedBefore = marked();
    select(k);
    window->menuItem(u"mnuEditSetMark"_s)->trigger();
    EXPECT_EQ(marked(), markedBefore | chosen);
    for (int row : {k.first, k.first + k.size - 1}) EXPECT_TRUE(grid->isChecked(row, 1)) << row;
    if (k.first > 0) {
        EXPECT_EQ(grid->isChecked(k.first - 1, 1), markedBefore.contains(before[k.first - 1][0].toInt()));
    }
    window->menuItem(u"mnuEditDeleteMark"_s)->trigger();
    EXPECT_EQ(marked(), markedBefore - chosen);
    EXPECT_EQ(listedRows(), pagedRows());  // the marks shown are the stored ones

    messages.answer(forms::Answer::Yes);
    const QList<int> progress = deleteSelected();
    // The bar goes from none to all, brought up to date by time rather than for every address.
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.first(), 0);
    EXPECT_EQ(progress.last(), k.size);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    if (k.size >= 100) {
        EXPECT_LT(progress.size(), k.size / 2);
    }
    const QList<QVariantList> after = pagedRows();
    EXPECT_EQ(after.size(), before.size() - k.size);
    QList<QVariantList> expected = before;
    expected.remove(k.first, k.size);
    for (QVariantList& row : expected) row[1] = !chosen.contains(row[0].toInt()) && markedBefore.contains(row[0].toInt());
    EXPECT_EQ(after, expected);
    EXPECT_EQ(grid->rows(), after.size());
    EXPECT_EQ(listedRows(), after);
    // Nothing is selected any more, and the window knows it.
    EXPECT_TRUE(grid->selectedRows().isEmpty());
    EXPECT_FALSE(window->toolButton(u"DeleteRecord"_s)->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SortedSelectionTest,
    ::testing::Values(Case{"unsorted_start", 0, u"", 0, 0, 1}, Case{"unsorted_acrossPages", 0, u"", 0, 190, 250},
                      Case{"unsorted_end", 0, u"", 0, kAddresses - 30, 30},
                      Case{"nameUp_start", 0, u"NAME1", 1, 0, 30}, Case{"nameUp_middle", 0, u"NAME1", 1, 300, 1},
                      Case{"nameUp_acrossPages", 0, u"NAME1", 1, 190, 250},
                      Case{"nameUp_end", 0, u"NAME1", 1, kAddresses - 30, 30},
                      Case{"nameDown_start", 0, u"NAME1", 2, 0, 1}, Case{"nameDown_acrossPage", 0, u"NAME1", 2, 395, 10},
                      Case{"nameDown_end", 0, u"NAME1", 2, kAddresses - 1, 1},
                      Case{"ageUp_acrossPage", 0, u"AGE", 1, 195, 10}, Case{"ageDown_all", 0, u"AGE", 2, 0, kAddresses},
                      Case{"birthDown_middle", 0, u"BIRTH", 2, 250, 100}, Case{"dmUp_end", 0, u"DM", 1, 600, 50},
                      Case{"conditionNameDown_acrossPage", 1, u"NAME1", 2, 150, 100},
                      Case{"conditionUnsorted_end", 1, u"", 0, 290, 10}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

TEST_F(SortedSelectionTest, NumbersOfScatteredRows) {
    for (int clicks : {0, 1, 2}) {
        list(Case{"", 0, u"NAME1", clicks, 0, 0});
        const QList<QVariantList> rows = pagedRows();
        const QList<int> wanted{0, 3, 199, 200, 401, kAddresses - 1};
        QList<int> expected;
        for (int row : wanted) expected << rows[row].value(0).toInt();
        EXPECT_EQ(window->addressList().addressNos(wanted), expected) << clicks;
        // isEmpty, not == QList<int>{}: Qt 6.4's == of two empty lists passes memcmp a null pointer.
        EXPECT_TRUE(window->addressList().addressNos({kAddresses, kAddresses + 3}).isEmpty()) << clicks;
    }
}

TEST_F(SortedSelectionTest, UnsortedRowsWrittenOutOfNumberOrderMarkTheirOwnAddresses) {
    {
        // Written from the highest number down, so the listed order is not the numbers' order.
        db::Connection c(basCommon::MakeConnectString(path));
        for (int no = 1010; no > 1000; --no) {
            c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, NAME1) VALUES (?, 'x')"_s, {no});
            c.execute(u"INSERT INTO ADDRESS_INFO (ADDRESS_NO, MARK, CREATE_DATE) VALUES (?, FALSE, '2026/12/14')"_s, {no});
        }
    }
    list(Case{"", 0, u"", 0, 0, 0});
    const QList<QVariantList> rows = pagedRows();
    const Case k{"", 0, u"", 0, kAddresses + 2, 5};
    ASSERT_EQ(rows.size(), kAddresses + 10);
    ASSERT_EQ(rows[k.first][0].toInt(), 1008);
    const QSet<int> markedBefore = marked();
    select(k);
    window->menuItem(u"mnuEditSetMark"_s)->trigger();
    EXPECT_EQ(marked(), markedBefore | QSet<int>({1008, 1007, 1006, 1005, 1004}));
    EXPECT_EQ(listedRows(), pagedRows());
}

// The rows at the old scroll position mean nothing in the new order, and the first page costs far less
// to read than one further down.
TEST_F(SortedSelectionTest, AHeaderClickShowsTheFirstRowsOfTheNewOrder) {
    for (int clicks : {0, 1, 2}) {
        list(Case{"", 0, u"NAME1", clicks, 0, 0});
        grid->scrollToBottom();
        QCoreApplication::processEvents();
        ASSERT_GT(grid->rowAt(0), 0) << clicks;
        grid->beforeSort(grid->colIndex(u"AGE"_s), nullptr);
        QCoreApplication::processEvents();
        EXPECT_EQ(grid->rowAt(0), 0) << clicks;
    }
}

// Rows go 250 to a statement, the rest one by one: an address that cannot go is named wherever it stands.
TEST_F(SortedSelectionTest, AFailedDeletionKeepsEveryAddressAndNamesTheRow) {
    // 520 rows selected: two runs of 250 statements' worth and 20 left over, removed in number order.
    constexpr int kSelected = 520;
    struct Refusal {
        const char16_t* sortBy;  // the list's order: empty for the source's own
        const char16_t* table;   // whose trigger refuses the address
        int place;               // the refused address among the selected ones in number order
    };
    const Refusal refusals[] = {
        {u"NAME1", u"ADDRESS", 510},       // among those left over
        {u"NAME1", u"ADDRESS", 5},         // in the first run, after its ADDRESS_INFO rows went
        {u"NAME1", u"ADDRESS_INFO", 5},
        {u"NAME1", u"ADDRESS", 300},       // in the second run, after the first was removed
        {u"NAME1", u"ADDRESS_INFO", 300},
        {u"", u"ADDRESS", 249},            // the last of the first run
        {u"", u"ADDRESS_INFO", 0}};
    for (const Refusal& k : refusals) {
        list(Case{"", 0, k.sortBy, *k.sortBy ? 1 : 0, 0, 0});
        const QList<QVariantList> before = pagedRows();
        QList<int> selected;
        for (int row = 0; row < kSelected; ++row) selected << before[row][0].toInt();
        std::sort(selected.begin(), selected.end());
        const int refused = selected[k.place];
        const QString table = QString::fromUtf16(k.table);
        SCOPED_TRACE(table.toStdString() + " refuses " + std::to_string(refused) + " at " + std::to_string(k.place));
        {
            db::Connection c(basCommon::MakeConnectString(path));
            c.execute(u"DROP TRIGGER IF EXISTS keep_one"_s);
            c.execute(u"CREATE TRIGGER keep_one BEFORE DELETE ON "_s + table + u" WHEN OLD.ADDRESS_NO = "_s +
                      QString::number(refused) + u" BEGIN SELECT RAISE(ABORT, 'kept'); END"_s);
        }
        grid->selectRange(0, 0, kSelected - 1, grid->cols() - 1);
        messages.clear();
        messages.answer(forms::Answer::Yes);
        messages.answer(forms::Answer::Ok);
        const QList<int> progress = deleteSelected();
        ASSERT_EQ(messages.texts().size(), 2);
        EXPECT_TRUE(messages.texts()[1].startsWith(u"削除できませんでした\nADDRESS_NO %1: "_s.arg(refused)))
            << messages.texts()[1].toStdString();
        EXPECT_TRUE(messages.texts()[1].contains(u"kept"_s));
        ASSERT_FALSE(progress.isEmpty());
        EXPECT_EQ(progress.first(), 0);
        EXPECT_LE(progress.last(), k.place);  // up to the one that failed
        EXPECT_EQ(pagedRows(), before);
        EXPECT_EQ(listedRows(), before);
        EXPECT_EQ(grid->selectedRows().size(), kSelected);  // to try again
    }
}

// Addresses with an ADDRESS_INFO row and no ADDRESS row are listed with empty fields, those with only an
// ADDRESS row are not listed: in every order, as the joined query lists them.
TEST_F(SortedSelectionTest, AddressesMissingFromOneTableListAsBefore) {
    {
        db::Connection c(basCommon::MakeConnectString(path));
        for (int no : {2000, 3, 1500})
            c.execute(u"INSERT INTO ADDRESS_INFO (ADDRESS_NO, MARK, CREATE_DATE) VALUES (?, FALSE, '2026/12/14')"_s,
                      {no + 10000});
        c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, NAME1, AGE) VALUES (20000, 'abc', 30)"_s);
    }
    for (const char16_t* column : {u"NAME1", u"AGE", u"BIRTH"})
        for (int clicks : {1, 2}) {
            list(Case{"", 0, column, clicks, 0, 0});
            const QList<QVariantList> rows = pagedRows();
            ASSERT_EQ(rows.size(), kAddresses + 3);
            EXPECT_EQ(listedRows(), rows) << QString::fromUtf16(column).toStdString() << clicks;
        }
}

// The search finds, row by row, what reading every cell of every row in turn finds: beyond the first
// pages, in both orders and in a condition set, and starts again at the top after the last.
TEST_F(SortedSelectionTest, SearchFindsTheRowsACellByCellReadFinds) {
    window->menuItem(u"mnuEditSearch"_s)->trigger();
    frmSearch& search = frmSearch::instance(grid);
    const auto everyMatch = [&](const QString& text) {
        QList<int> out;
        for (int row = 0; row < grid->rows(); ++row)
            for (int col = 0; col < grid->cols(); ++col)
                if (grid->textMatrix(row, col).contains(text)) {
                    out << row;
                    break;
                }
        return out;
    };
    const Case lists[] = {{"unsorted", 0, u"", 0, 0, 0},
                          {"name up", 0, u"NAME1", 1, 0, 0},
                          {"name down", 0, u"NAME1", 2, 0, 0},
                          {"age down in the condition set", 1, u"AGE", 2, 0, 0}};
    // Texts, numbers as the grid writes them (25.5, not 25.50), a date in a hidden column, a tick's word.
    const QStringList texts{u"名61"_s, u"名649"_s, u"5.5"_s, u"32"_s, u"ＡＢＣ"_s, u"2026/12/14"_s, u"True"_s, u"該当なし"_s};
    for (const Case& k : lists) {
        list(k);
        for (const QString& text : texts) {
            const QList<int> expected = everyMatch(text);
            search.keywordEdit->setText(text);
            search.fromTopCheck->setChecked(true);
            grid->selectRow(0);
            const int presses = static_cast<int>(std::min<qsizetype>(expected.size(), 12));
            for (int i = 0; i < presses; ++i) {
                search.findNextButton->click();
                ASSERT_EQ(grid->selectedRows(), QList<int>{expected[i]}) << k.name << " " << text.toStdString() << " " << i;
            }
            if (expected.size() > presses) continue;
            // Past the last: nothing changes; the next press starts at the top again.
            search.findNextButton->click();
            EXPECT_EQ(grid->selectedRows(), QList<int>{expected.isEmpty() ? 0 : expected.last()}) << k.name;
            search.findNextButton->click();
            EXPECT_EQ(grid->selectedRows(), QList<int>{expected.isEmpty() ? 0 : expected.first()}) << k.name;
        }
    }
    search.stopButton->click();
    QCoreApplication::processEvents();
}

// Sorting reads the book and writes nothing to it: no definition added, the file no larger.
TEST_F(SortedSelectionTest, SortingLeavesTheBookAsItWas) {
    window->mnuFileCloseDatabase_Click();
    const QStringList before = schema();
    const qint64 size = QFileInfo(path).size();
    window->OpenDatabase(path);
    for (const char16_t* column : {u"NAME1", u"NAME2", u"AGE", u"DM", u"BIRTH"})
        for (int clicks : {1, 2}) {
            list(Case{"", 0, column, clicks, 0, 0});
            ASSERT_EQ(grid->rows(), kAddresses);
        }
    list(Case{"", 1, u"NAME1", 2, 0, 0});
    EXPECT_EQ(listedRows(), pagedRows());
    window->mnuFileCloseDatabase_Click();
    EXPECT_EQ(schema(), before);
    EXPECT_LE(QFileInfo(path).size(), size);
}

// Earlier versions left an index per sorted column and direction in the book (LM_SORT_<ID>, LM_SORTD_<ID>,
// for a while LM_SORT_<ID>_DESC): opened for writing, it loses those and keeps every other index, also one
// merely named like them.
TEST_F(SortedSelectionTest, SortIndexesEarlierVersionsLeftGoWhenTheBookOpens) {
    window->mnuFileCloseDatabase_Click();
    {
        db::Connection c(basCommon::MakeConnectString(path));
        for (const QString& sql :
             {u"CREATE INDEX IF NOT EXISTS \"LM_SORT_NAME1\" ON ADDRESS (\"NAME1\", ADDRESS_NO)"_s,
              u"CREATE INDEX IF NOT EXISTS \"LM_SORTD_NAME1\" ON ADDRESS (\"NAME1\" DESC, ADDRESS_NO)"_s,
              u"CREATE INDEX IF NOT EXISTS \"LM_SORTD_BIRTH\" ON ADDRESS (\"BIRTH\" DESC, ADDRESS_NO)"_s,
              u"CREATE INDEX IF NOT EXISTS \"LM_SORT_NAME2_DESC\" ON ADDRESS (\"NAME2\" DESC, ADDRESS_NO)"_s,
              u"CREATE INDEX \"LM_SORT_AGE_DESC\" ON ADDRESS (\"AGE\", ADDRESS_NO)"_s,
              u"CREATE INDEX MY_NAMES ON ADDRESS (NAME1, NAME2)"_s,
              u"CREATE INDEX LM_SORT_NAME2 ON ADDRESS (NAME2)"_s,
              u"CREATE INDEX \"LM_SORT_AGE\" ON ADDRESS (\"AGE\" DESC, ADDRESS_NO)"_s,
              u"CREATE INDEX \"LM_SORT_DM\" ON ADDRESS (\"AGE\", ADDRESS_NO)"_s})
            c.execute(sql);
    }
    window->OpenDatabase(path);
    EXPECT_EQ(addressIndexes(),
              (QStringList{u"LM_SORT_AGE"_s, u"LM_SORT_AGE_DESC"_s, u"LM_SORT_DM"_s, u"LM_SORT_NAME2"_s, u"MY_NAMES"_s}));
    list(Case{"", 0, u"NAME1", 2, 0, 0});
    EXPECT_EQ(listedRows(), pagedRows());
}

// After a delete the list keeps its other rows without reading them again: its end is where it was less
// the rows taken out, and the last page shows the last rows.
TEST_F(SortedSelectionTest, TheEndOfTheListAfterADelete) {
    for (int clicks : {0, 2}) {
        list(Case{"", 0, u"NAME1", clicks, 0, 0});
        const QList<QVariantList> before = pagedRows();
        grid->selectRange(grid->rows() - 205, 0, grid->rows() - 201, grid->cols() - 1);
        messages.answer(forms::Answer::Yes);
        deleteSelected();
        const QList<QVariantList> after = pagedRows();
        ASSERT_EQ(after.size(), before.size() - 5);
        ASSERT_EQ(grid->rows(), after.size());
        grid->scrollToBottom();
        QCoreApplication::processEvents();
        EXPECT_EQ(grid->textMatrix(grid->rows() - 1, 0), after.last()[0].toString()) << clicks;
        EXPECT_TRUE(grid->textMatrix(grid->rows(), 0).isEmpty());
        EXPECT_EQ(listedRows(), after) << clicks;
    }
}

// The list takes rows out in what they cost, keeping the rows it had read in their new places; only the rows
// that moved in from pages never read are read afresh. Every row read after the removal below is the book's
// before a later change when it came from the rows kept, the book's after it otherwise.
TEST_F(SortedSelectionTest, ForgottenRowsLeaveTheRowsReadInTheirNewPlaces) {
    const struct {
        const char* name;
        const char16_t* sortBy;
        int clicks;
        QList<int> pagesRead;  // of 200 rows, before the removal
        QList<int> removed;    // rows; a negative one counts from the end
    } cases[] = {
        {"start", u"", 0, {0, 1, 2, 3}, {0, 1, 2, 3, 4}},
        {"acrossPages", u"NAME1", 1, {0, 1, 2, 3}, {195, 196, 197, 198, 199, 200, 201, 202}},
        {"end", u"NAME1", 2, {0, 1, 2, 3}, {-10, -9, -8, -7, -6, -5, -4, -3, -2, -1}},
        {"scattered", u"AGE", 1, {0, 1, 2, 3}, {0, 199, 200, 333, -1}},
        {"partlyRead", u"", 0, {0, 1}, {390, 391, 392, 393, 394, 395, 396, 397, 398, 399}},
        {"partlyReadSorted", u"NAME1", 2, {1, 3}, {10, 11, 12}},
        {"nothingRead", u"NAME1", 1, {}, {5, 6}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        list(Case{"", 0, k.sortBy, k.clicks, 0, 0});
        AddressList& source = window->addressList();
        const QList<QVariantList> before = pagedRows();
        const int n = static_cast<int>(before.size());
        QList<int> removed;
        for (int row : k.removed) removed << (row < 0 ? n + row : row);
        source.refresh();  // nothing read yet
        QSet<int> read;
        for (int page : k.pagesRead) {
            source.value(page * 200, 0);
            for (int row = page * 200; row < std::min(page * 200 + 200, n); ++row) read << row;
        }
        const QList<int> numbers = source.addressNos(removed);
        {
            db::Connection c(basCommon::MakeConnectString(path));
            for (int no : numbers) {
                c.execute(u"DELETE FROM ADDRESS_INFO WHERE ADDRESS_NO = ?"_s, {no});
                c.execute(u"DELETE FROM ADDRESS WHERE ADDRESS_NO = ?"_s, {no});
            }
        }
        ASSERT_TRUE(source.forget(removed, numbers));
        QList<QVariantList> kept = before;
        QList<int> oldRows;  // the place each row had
        for (int row = 0; row < n; ++row)
            if (!removed.contains(row)) oldRows << row;
        for (auto it = removed.rbegin(); it != removed.rend(); ++it) kept.removeAt(*it);
        {
            db::Connection c(basCommon::MakeConnectString(path));
            c.execute(u"UPDATE ADDRESS SET NAME2 = NAME2 || '変'"_s);
        }
        const QList<QVariantList> changed = pagedRows();
        ASSERT_EQ(changed.size(), kept.size());
        QList<QVariantList> expected;
        for (int row = 0; row < changed.size(); ++row) expected << (read.contains(oldRows[row]) ? kept[row] : changed[row]);
        EXPECT_EQ(source.rowCount(), kept.size());
        EXPECT_EQ(listedRows(), expected);
        if (!k.pagesRead.isEmpty()) {
            EXPECT_NE(expected, changed);  // some did come from the rows read
        }
        grid->removeRows(removed);
        EXPECT_EQ(grid->rows(), kept.size());
        {
            db::Connection c(basCommon::MakeConnectString(path));
            c.execute(u"UPDATE ADDRESS SET NAME2 = substr(NAME2, 1, length(NAME2) - 1)"_s);
        }
    }
}

// Rows that no longer hold the numbers told (the list was read again since) are not taken out: the list is
// read afresh, with what the book holds.
TEST_F(SortedSelectionTest, ForgettingRowsThatHoldOtherAddressesReadsTheListAgain) {
    list(Case{"", 0, u"NAME1", 1, 0, 0});
    AddressList& source = window->addressList();
    int name2 = -1;
    for (int col = 0; col < source.columnCount(); ++col)
        if (source.columnName(col) == u"NAME2"_s) name2 = col;
    ASSERT_GE(name2, 0);
    const QList<int> numbers = source.addressNos({3, 4});
    const struct {
        const char* name;
        QList<int> rows;
        QList<int> numbers;
    } cases[] = {{"other numbers", {3, 4}, {numbers[1], numbers[0]}},
                 {"fewer numbers", {3, 4}, {numbers[0]}},
                 {"past the end", {kAddresses}, {numbers[0]}},
                 {"not ascending", {4, 3}, {numbers[1], numbers[0]}}};
    for (const auto& k : cases) {
        source.refresh();
        ASSERT_EQ(source.addressNos({3, 4}), numbers);
        const QString name = source.value(0, name2).toString();
        EXPECT_TRUE(source.forget({}, {}));  // nothing to take out
        {
            db::Connection c(basCommon::MakeConnectString(path));
            c.execute(u"UPDATE ADDRESS SET NAME2 = ? WHERE ADDRESS_NO = ?"_s, {QString(name + u'変'), source.addressNo(0)});
        }
        EXPECT_EQ(source.value(0, name2).toString(), name) << k.name;  // the row read before
        EXPECT_FALSE(source.forget(k.rows, k.numbers)) << k.name;
        EXPECT_EQ(source.rowCount(), kAddresses) << k.name;
        EXPECT_EQ(source.value(0, name2).toString(), QString(name + u'変')) << k.name;
        {
            db::Connection c(basCommon::MakeConnectString(path));
            c.execute(u"UPDATE ADDRESS SET NAME2 = ? WHERE ADDRESS_NO = ?"_s, {name, source.addressNo(0)});
        }
    }
}

}  // namespace
