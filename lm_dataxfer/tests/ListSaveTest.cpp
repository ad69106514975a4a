#include "lm_dataxfer/ListSave.h"
#include "lm_dataxfer/RunLists.h"
#include "lm_dataxfer/tests/ExportFixture.h"
#include "platform/document/testing/FakeOffice.h"
#include "platform/text/Cp932.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

using xfer::ListSave;
using xfer::WriteOutcome;

class ListSaveTest : public ExportFixture {
protected:
    void SetUp() override {
        ExportFixture::SetUp();
        // The manual import list: check box, mark, then the source values.
        importList.setColumnCount(5);
        importList.setHeader({u"結果"_s, {}, u"カラム.1"_s, u"カラム.2"_s, u"カラム.3"_s});
        importList.addRow({u"0"_s, u"重"_s, u"A"_s, u"B"_s, u"C"_s});
        importList.addRow({u"-1"_s, u"イン"_s, u"x,y"_s, QString(), u"0312😀"_s});
        // The manual merge list: mark, the mapped values, the running number.
        mergeList.setColumnCount(4);
        mergeList.addRow({u"重"_s, u"v1"_s, u"v2"_s, u"7"_s});
        mergeList.addRow({u"未"_s, u"w1"_s});  // cells past a row's own: ""
    }
    Written save(ListSave::Source source, const xfer::RowListModel& list, const QString& name) {
        Written w;
        w.outcome = xfer::writeList({source, &list, source == ListSave::ImportList ? 2 : 1, out.filePath(name)},
                                    recording(w));
        return w;
    }
    xfer::RowListModel importList, mergeList;
};

// Record rows only, the cells from the first written column on, as comma-separated records (a value
// holding a comma, a quote or a line break quoted, its quotes doubled), CP932 with "?" for what it lacks
// (asked about first), CR LF.
TEST_F(ListSaveTest, BothListsAsText) {
    mergeList.addRow({u"重"_s, u"say \"hi\""_s, u"l1\r\nl2"_s, u"8"_s});
    const QString lost = u"Shift-JIS（CP932）で書けない文字を含むデータが1件あります。その文字は「?」として書き込まれます。"
                         u"続けますか。\n最初のデータ：「0312😀」"_s;
    const struct {
        ListSave::Source source;
        const xfer::RowListModel* list;
        QString name, text;
        QStringList questions;
    } cases[] = {
        {ListSave::ImportList, &importList, u"import.csv"_s, u"A,B,C\r\n\"x,y\",,0312?\r\n"_s, {lost}},
        {ListSave::MergeList, &mergeList, u"merge.txt"_s, u"v1,v2,7\r\nw1,,\r\n\"say \"\"hi\"\"\",\"l1\r\nl2\",8\r\n"_s, {}},
    };
    for (const auto& c : cases) {
        const Written w = save(c.source, *c.list, c.name);
        ASSERT_EQ(w.outcome, WriteOutcome::Written);
        EXPECT_EQ(bytes(out.filePath(c.name)), text::toCp932(c.text));
        EXPECT_EQ(w.texts(), c.questions + QStringList{u"データがファイル'%1'にエクスポートされました。"_s.arg(out.filePath(c.name))});
        EXPECT_EQ(w.shown.back().icon, forms::Icon::Information);
        EXPECT_EQ(w.startedPath, out.filePath(c.name));
        EXPECT_EQ(w.maximum, c.list->rows());
        EXPECT_EQ(w.lastRecord, c.list->rows());
    }
    EXPECT_EQ(outEntries(), (QStringList{u"import.csv"_s, u"merge.txt"_s}));
}

// Cancel at the question about characters CP932 lacks leaves no file and no end message.
TEST_F(ListSaveTest, CancelAtTheLostCharactersQuestionLeavesNothing) {
    Written w;
    w.outcome = xfer::writeList({ListSave::ImportList, &importList, 2, out.filePath(u"lost.csv"_s)},
                                recording(w, {forms::Answer::Cancel}));
    EXPECT_EQ(w.outcome, WriteOutcome::Cancelled);
    ASSERT_EQ(w.shown.size(), 1);
    EXPECT_EQ(w.shown[0].buttons, forms::Buttons::OkCancel);
    EXPECT_TRUE(outEntries().isEmpty());
}

// A path with ".xls" after its first character gives a workbook: text cells (leading zeros kept) from
// row 1, column 1, of one sheet "アドレス"; an empty cell stays empty.
TEST_F(ListSaveTest, BothListsAsWorkbooks) {
    office::testing::FakeOfficeScope office;
    ASSERT_EQ(save(ListSave::ImportList, importList, u"import.xls"_s).outcome, WriteOutcome::Written);
    ASSERT_EQ(save(ListSave::MergeList, mergeList, u"merge.XLS"_s).outcome, WriteOutcome::Written);
    const auto& books = office.provider().app->workbooks;
    ASSERT_EQ(books.size(), 2u);
    const std::vector<QVariantList> importCells{{u"A"_s, u"B"_s, u"C"_s}, {u"x,y"_s, QVariant(), u"0312😀"_s}};
    const std::vector<QVariantList> mergeCells{{u"v1"_s, u"v2"_s, u"7"_s}, {u"w1"_s, QVariant(), QVariant()}};
    EXPECT_EQ(books[0]->cells, importCells);
    EXPECT_EQ(books[1]->cells, mergeCells);
    EXPECT_EQ(books[0]->cells[1][2].typeId(), QMetaType::QString);
    for (const auto& b : books) {
        EXPECT_EQ(b->sheetName, u"アドレス"_s);
        EXPECT_FALSE(b->isOpen());
    }
    EXPECT_EQ(outEntries(), (QStringList{u"import.xls"_s, u"merge.XLS"_s}));
}

// An empty list gives an empty file, or a workbook with an empty sheet.
TEST_F(ListSaveTest, AnEmptyList) {
    const xfer::RowListModel empty;
    ASSERT_EQ(save(ListSave::MergeList, empty, u"empty.csv"_s).outcome, WriteOutcome::Written);
    EXPECT_TRUE(QFileInfo::exists(out.filePath(u"empty.csv"_s)));
    EXPECT_EQ(QFileInfo(out.filePath(u"empty.csv"_s)).size(), 0);
    office::testing::FakeOfficeScope office;
    ASSERT_EQ(save(ListSave::MergeList, empty, u"empty.xls"_s).outcome, WriteOutcome::Written);
    EXPECT_TRUE(office.provider().app->workbooks[0]->cells.empty());
    EXPECT_EQ(office.provider().app->workbooks[0]->sheetName, u"アドレス"_s);
}

// Saving again to the same path replaces the first file.
TEST_F(ListSaveTest, SavingTwiceReplaces) {
    ASSERT_EQ(save(ListSave::ImportList, importList, u"again.csv"_s).outcome, WriteOutcome::Written);
    ASSERT_EQ(save(ListSave::MergeList, mergeList, u"again.csv"_s).outcome, WriteOutcome::Written);
    EXPECT_EQ(bytes(out.filePath(u"again.csv"_s)), QByteArray("v1,v2,7\r\nw1,,\r\n"));
    EXPECT_EQ(outEntries(), QStringList{u"again.csv"_s});
}

TEST_F(ListSaveTest, AWorkbookHoldsAtMost65536Rows) {
    office::testing::FakeOfficeScope office;
    xfer::RowListModel longList;
    longList.setColumnCount(2);
    for (int r = 0; r < 65537; ++r) longList.addRow({u"未"_s, QString::number(r)});
    const Written w = save(ListSave::MergeList, longList, u"long.xls"_s);
    EXPECT_EQ(w.outcome, WriteOutcome::Failed);
    EXPECT_EQ(w.texts(), QStringList{u"Excel形式（.xls）のシートは65536行までです（65537行）。CSV形式で出力してください。"_s});
    EXPECT_TRUE(outEntries().isEmpty());
    ASSERT_EQ(save(ListSave::MergeList, longList, u"long.csv"_s).outcome, WriteOutcome::Written);  // text has no limit
}

TEST_F(ListSaveTest, AFailedSaveLeavesNothing) {
    write(u"out/plain"_s, "x");
    Written w;
    const QString path = out.filePath(u"plain/list.csv"_s);
    w.outcome = xfer::writeList({ListSave::ImportList, &importList, 2, path}, recording(w));
    EXPECT_EQ(w.outcome, WriteOutcome::Failed);
    ASSERT_EQ(w.shown.size(), 1);
    EXPECT_TRUE(w.shown[0].text.startsWith(u"ファイル'%1'に書き込めませんでした。\n"_s.arg(path)));
    EXPECT_EQ(outEntries(), QStringList{u"plain"_s});

    office::testing::FakeOfficeScope office;
    office.provider().installed = false;
    w = {};
    w.outcome = xfer::writeList({ListSave::MergeList, &mergeList, 1, out.filePath(u"list.xls"_s)}, recording(w));
    EXPECT_EQ(w.outcome, WriteOutcome::Failed);
    EXPECT_TRUE(w.texts().value(0).startsWith(u"Excel形式（.xls）のファイルを書くには LibreOffice Calc が必要です。"_s));
    EXPECT_EQ(outEntries(), QStringList{u"plain"_s});
}

}  // namespace
