// An address added or changed in the entry window shows in its place in the list's order, as a fresh read of
// the whole list would place it, while the other rows, the marks, the selection and the scroll place stay.
#include "addressbook/basCommon.h"
#include "lumaro/AddressList.h"
#include "lumaro/tests/MainWindowFixture.h"
#include "lumaro/tests/TiesBook.h"
#include "platform/grid/FlexGrid.h"

#include <QAction>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int kAddresses = 400;
constexpr int kEdited = 120;  // the row edited
constexpr int kTop = 110;     // the first row in view

enum class Step { Edit, Add, Cancel };

struct Case {
    const char* name;
    int folder;              // tree node: 0 every address, 1 the condition set
    const char16_t* sortBy;  // empty: the source's own order
    int clicks;              // header clicks: 1 ascending, 2 descending
    Step step;
    const char16_t* field;   // the field typed into
    const char16_t* value;
    bool listedAfter;        // the address is in the list afterwards
};

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

class SavedAddressTest : public MainWindowTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        path = makeBook(u"saved.lmdb"_s);
        // Written in an order other than their numbers', so the unsorted list is not by number either.
        QList<int> numbers;
        for (int i = 1; i <= kAddresses; ++i) numbers << (i % 2 ? i : kAddresses + 2 - i);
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
    // The entry window of the step, the field typed into and OK pressed (or ｷｬﾝｾﾙ).
    void run(const Case& k) {
        dialogs.onModal([&](QDialog* d) {
            auto* fg = d->findChild<grid::FlexGrid*>(u"entryGrid"_s);
            for (int row = 0; row < fg->rows(); ++row)
                if (fg->textMatrix(row, 5) == QString::fromUtf16(k.field)) fg->setTextMatrix(row, 1, QString::fromUtf16(k.value));
            d->findChild<QPushButton*>(k.step == Step::Cancel ? u"cancelButton"_s : u"okButton"_s)->click();
        });
        window->menuItem(k.step == Step::Add ? u"mnuEditAddRecord"_s : u"mnuEditUpdateRecord"_s)->trigger();
    }
    // Every value the list gives, in its order.
    static QList<QVariantList> rowsOf(const AddressList& source) {
        QList<QVariantList> out(source.rowCount());
        for (int row = 0; row < source.rowCount(); ++row)
            for (int col = 0; col < source.columnCount(); ++col) out[row] << source.value(row, col);
        return out;
    }
    // The list read and sorted afresh from the book.
    QList<QVariantList> freshRows() const {
        AddressList fresh;
        fresh.open(basCommon::MakeConnectString(path));
        fresh.setRecordSource(window->db.RecordSource);
        fresh.refresh();
        return rowsOf(fresh);
    }
    QList<int> numbersOf(const QList<int>& rows) const {
        QList<int> out = window->addressList().addressNos(rows);
        std::sort(out.begin(), out.end());
        return out;
    }
    bool storedMark(int no) const {
        db::Connection c(basCommon::MakeConnectString(path));
        return c.scalar(u"SELECT MARK FROM ADDRESS_INFO WHERE ADDRESS_NO = ?"_s, {no}).toBool();
    }

    QString path;
    grid::FlexGrid* grid = nullptr;
};

TEST_P(SavedAddressTest, TheAddressTakesItsPlaceAndTheRestStays) {
    const Case k = GetParam();
    list(k);
    ASSERT_GT(grid->rows(), kEdited + 20);
    // The edited row first (the command edits the first selected row), then two rows below it.
    grid->selectionModel()->select(QItemSelection(grid->model()->index(kEdited, 0), grid->model()->index(kEdited, 2)),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grid->selectionModel()->select(
        QItemSelection(grid->model()->index(kEdited + 5, 0), grid->model()->index(kEdited + 6, 2)),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    grid->selectionModel()->setCurrentIndex(grid->model()->index(kEdited + 5, 2), QItemSelectionModel::NoUpdate);
    grid->verticalScrollBar()->setValue(kTop);
    QCoreApplication::processEvents();
    ASSERT_EQ(grid->verticalScrollBar()->value(), kTop);
    const AddressList& shown = window->addressList();
    const int edited = shown.addressNo(kEdited);
    const int current = shown.addressNo(kEdited + 5);
    QList<int> selected = numbersOf(grid->selectedRows());
    const int rowsBefore = grid->rows();

    run(k);
    QCoreApplication::processEvents();

    const QList<QVariantList> fresh = freshRows();
    EXPECT_EQ(rowsOf(shown), fresh);  // order, ties and values as a full sort gives them
    EXPECT_EQ(grid->rows(), fresh.size());
    const int added = k.step == Step::Add ? kAddresses + 1 : 0;
    const int changed = added ? added : edited;
    const auto rowOf = [&](int no) {
        const auto at = std::find_if(fresh.begin(), fresh.end(), [&](const QVariantList& r) { return r[0].toInt() == no; });
        return at == fresh.end() ? -1 : static_cast<int>(at - fresh.begin());
    };
    EXPECT_EQ(rowOf(changed) >= 0, k.listedAfter);
    EXPECT_EQ(grid->rows(), rowsBefore + (added && k.listedAfter ? 1 : 0) - (!added && !k.listedAfter ? 1 : 0));
    if (k.listedAfter && k.step != Step::Cancel) {
        const int row = rowOf(changed);
        EXPECT_EQ(grid->textMatrix(row, grid->colIndex(QString::fromUtf16(k.field))), QString::fromUtf16(k.value));
    }
    // The same addresses selected (the edited one where it went, while listed), the same current one,
    // the view where it was, each row's tick its address's mark.
    if (!k.listedAfter && !added) selected.removeOne(edited);
    EXPECT_EQ(numbersOf(grid->selectedRows()), selected);
    EXPECT_EQ(shown.addressNo(grid->row()), current);
    EXPECT_EQ(grid->verticalScrollBar()->value(), kTop);
    for (int row = kTop; row < kTop + 20; ++row)
        EXPECT_EQ(grid->isChecked(row, 1), storedMark(shown.addressNo(row))) << row;
    // The commands still see the selection.
    EXPECT_TRUE(window->toolButton(u"UpdateRecord"_s)->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SavedAddressTest,
    ::testing::Values(
        Case{"unsorted_edit", 0, u"", 0, Step::Edit, u"NAME1", u"zzz", true},
        Case{"unsorted_add", 0, u"", 0, Step::Add, u"NAME1", u"abc", true},
        Case{"nameUp_editTies", 0, u"NAME1", 1, Step::Edit, u"NAME1", u"aBc", true},
        Case{"nameDown_editTies", 0, u"NAME1", 2, Step::Edit, u"NAME1", u"aBc", true},
        Case{"nameUp_editToTheEnd", 0, u"NAME1", 1, Step::Edit, u"NAME1", u"龍", true},
        Case{"nameDown_editToTheStart", 0, u"NAME1", 2, Step::Edit, u"NAME1", u"龍", true},
        Case{"nameUp_editToEmpty", 0, u"NAME1", 1, Step::Edit, u"NAME1", u"", true},
        Case{"nameUp_editKeepsThePlace", 0, u"NAME1", 1, Step::Edit, u"NAME2", u"別名", true},
        Case{"nameUp_add", 0, u"NAME1", 1, Step::Add, u"NAME1", u"ABC", true},
        Case{"nameDown_add", 0, u"NAME1", 2, Step::Add, u"NAME1", u"ABC", true},
        Case{"nameUp_cancel", 0, u"NAME1", 1, Step::Cancel, u"NAME1", u"龍", true},
        Case{"ageUp_editFractional", 0, u"AGE", 1, Step::Edit, u"AGE", u"22.5", true},
        Case{"ageDown_editWhole", 0, u"AGE", 2, Step::Edit, u"AGE", u"99", true},
        Case{"condition_nameDown_edit", 1, u"NAME1", 2, Step::Edit, u"NAME1", u"ｻﾄｳ", true},
        Case{"condition_ageUp_editLeaves", 1, u"AGE", 1, Step::Edit, u"AGE", u"20", false},
        Case{"condition_unsorted_editLeaves", 1, u"", 0, Step::Edit, u"AGE", u"3", false},
        Case{"condition_nameUp_addMatching", 1, u"NAME1", 1, Step::Add, u"AGE", u"40", true},
        Case{"condition_nameUp_addNotMatching", 1, u"NAME1", 1, Step::Add, u"AGE", u"20", false}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace
