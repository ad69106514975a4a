#include "lm_dataxfer/ChainWindows.h"
#include "lm_dataxfer/Check_data.h"
#include "lm_dataxfer/Merge_file.h"
#include "lm_dataxfer/SourceOpening.h"
#include "lm_dataxfer/tests/TransferFixture.h"
#include "platform/forms/testing/EnterProbe.h"
#include "platform/forms/testing/ModalSteps.h"
#include "platform/grid/FlexGrid.h"
#include "platform/grid/testing/CutCaptions.h"
#include "platform/sources/testing/BiffBuilder.h"
#include "platform/sources/testing/Workbooks.h"
#include "platform/text/Cp932.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using Kind = xfer::CheckRow::Kind;

namespace {

// A workbook of sheets named 0, 1, … (base 36) that each hold one number: a block of two rows each
// (heading, names) in the data check.
QByteArray oneCellSheets(int sheets) {
    QList<QByteArray> cells, names;
    for (int k = 0; k < sheets; ++k) {
        cells << biffbuild::number(0, 0, k);
        names << QByteArray::number(k, 36);
    }
    return biffbuild::largeCompound(biffbuild::bookStream(cells, {}, names));
}

class DataCheck : public TransferFixture {
protected:
    void SetUp() override {
        TransferFixture::SetUp();
        session.CurrentAppId = xfer::kAppIdText;
        list = session.windows.mergeFile();
        list->show();
    }
    void TearDown() override {
        session.windows.unloadCheckData();
        session.windows.unloadMergeFile();
        TransferFixture::TearDown();
    }
    void choose(const QString& path) {
        dialogs.chooseFile(path);
        list->chooseFile(list->fileGrid()->rows() - 1);
    }
    // Shows the data check as the source window's check button does, lets it fill its grid, and runs the
    // script on it.
    void check(const std::function<void(Check_data*)>& script) {
        dialogs.onModal([&](QDialog* d) {
            auto* w = static_cast<Check_data*>(d);
            const QDeadlineTimer deadline(std::chrono::seconds(60));
            while (w->filling() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            ASSERT_FALSE(w->filling()) << "the data check's fill did not end";
            script(w);
        });
        list->findChild<QPushButton*>(u"checkButton"_s)->click();
    }
    QList<Kind> kinds(const Check_data* c) const {
        QList<Kind> k;
        for (const auto& r : c->checkRows()) k << r.kind;
        return k;
    }
    int rowOf(const Check_data* c, Kind kind, int block) const {
        for (int i = 0; i < int(c->checkRows().size()); ++i)
            if (c->checkRows()[size_t(i)].kind == kind && c->checkRows()[size_t(i)].block == block) return i;
        return -1;
    }

    forms::ScriptedDialogs dialogs;
    forms::ScriptedMessages messages;
    Merge_file* list = nullptr;
};

TEST_F(DataCheck, BlocksShowTheFirstLinesInAlternatingColours) {
    QString ten = u"氏名,番号\r\n"_s;
    for (int i = 1; i <= 10; ++i) ten += u"人%1,%2\r\n"_s.arg(i).arg(i, 3, 10, QChar(u'0'));
    const QString a = write(u"a.csv"_s, text::toCp932(ten));
    const QString b = write(u"b.csv"_s, "only,names\r\n");
    const QString bad = write(u"bad.csv"_s, u"氏名\n山田\n"_s.toUtf8());
    const QString c = write(u"c.txt"_s, "x,y,z\r\n1,2,3\r\n");
    for (const QString& p : {a, b, bad, c}) choose(p);

    check([&](Check_data* w) {
        EXPECT_EQ(w->recordsToShow(), 5);
        EXPECT_EQ(messages.texts(),
                  QStringList{u"ファイル'%1'はShift-JIS（CP932）のテキストではありません。Shift-JIS（CP932）で保存し直してください。"_s.arg(bad)});
        EXPECT_EQ(kinds(w), (QList<Kind>{Kind::Heading, Kind::Names, Kind::Data, Kind::Data, Kind::Data, Kind::Data,
                                         Kind::Heading, Kind::Names, Kind::Heading, Kind::Names, Kind::Data}));
        const grid::FlexGrid* g = w->checkGrid();
        EXPECT_EQ(g->cols(), 2 + 3);
        EXPECT_EQ(g->headerText(1), u"マーク"_s);
        EXPECT_EQ(grid::testing::cutCaptions(*w), QStringList());  // マーク in its 600 twips
        EXPECT_EQ(g->headerText(4), u"カラム.3"_s);
        EXPECT_EQ(g->textMatrix(0, 0), u"-"_s);
        EXPECT_EQ(g->textMatrix(0, 1), a);
        EXPECT_EQ(g->textMatrix(1, 2), u"氏名"_s);
        EXPECT_EQ(g->textMatrix(2, 3), u"001"_s);
        EXPECT_EQ(g->textMatrix(6, 0), u"0"_s);  // names only: no records
        // Each heading is a bold bar in the button face, the first as the later ones, none of them chosen.
        for (int heading : {0, 6, 8}) {
            for (int col = 1; col < g->cols(); ++col) {
                EXPECT_EQ(g->cellBackColor(heading, col), w->palette().color(QPalette::Button)) << heading << ':' << col;
                EXPECT_TRUE(g->cellBold(heading, col)) << heading << ':' << col;
            }
        }
        EXPECT_FALSE(g->cellBold(1, 2));
        EXPECT_FALSE(g->cellBackColor(1, 2).isValid());
        EXPECT_EQ(g->cellForeColor(2, 2), QColor(255, 0, 0));
        EXPECT_EQ(g->cellForeColor(7, 2), QColor(0, 125, 255));
        EXPECT_EQ(g->cellForeColor(10, 2), QColor(255, 0, 0));  // the third block: the failed source took no number

        auto* combo = w->findChild<QComboBox*>(u"displayRecordsCombo"_s);
        combo->setCurrentIndex(2);
        Q_EMIT combo->activated(2);
        EXPECT_EQ(w->recordsToShow(), 15);
        const QList<Kind> shown = kinds(w);
        EXPECT_EQ(std::count(shown.begin(), shown.end(), Kind::Data), 10 + 1);

        w->toggleOutline(0);  // fold the first block
        EXPECT_EQ(g->textMatrix(0, 0), u"+"_s);
        EXPECT_TRUE(g->isRowHidden(1));
        EXPECT_TRUE(g->isRowHidden(11));
        EXPECT_FALSE(g->isRowHidden(12));
        w->toggleOutline(0);
        EXPECT_FALSE(g->isRowHidden(5));
        w->toggleOutline(12);  // "0": nothing to fold
        EXPECT_EQ(g->textMatrix(12, 0), u"0"_s);
        w->findChild<QPushButton*>(u"closeButton"_s)->click();
    });
    EXPECT_EQ(session.SourceCount, 3);
}

// A source the reader refuses as damaged keeps the general message and adds what the reader found: the line
// of a value too long.
TEST_F(DataCheck, ASourceWithAValueTooLongIsNamedWithItsLine) {
    const QString good = write(u"a.csv"_s, "x,y\r\n1,2\r\n");
    const QString longValue = write(u"long.csv"_s, "x,y\r\n" + QByteArray(2 << 20, 'x') + ",1\r\n");
    for (const QString& p : {good, longValue}) choose(p);
    check([&](Check_data* w) {
        EXPECT_EQ(messages.texts(),
                  QStringList{longValue + u"のデータフォーマットが正しくない。\n2 行目の値が長すぎます (1 MiB を超えています)"_s});
        EXPECT_EQ(kinds(w), (QList<Kind>{Kind::Heading, Kind::Names, Kind::Data}));
        w->findChild<QPushButton*>(u"closeButton"_s)->click();
    });
}

// A text file checked while a save of it goes on: the save has cut it to nothing and written it up to the
// middle of a quoted value, and writes the rest once the check has read that part. The check names the file
// as changed while it was read, with what changed, and shows no block of it; the sources beside it are shown.
// Before: "…のデータフォーマットが正しくない。\n閉じられていない引用符があります…".
TEST_F(DataCheck, ASaveGoingOnIsNamedAsAChange) {
    const QByteArray whole = text::toCp932(u"氏名,備考\r\n山田,\"一行目\r\n二行目\"\r\n"_s);
    const qsizetype written = whole.indexOf(text::toCp932(u"二"_s));
    const QString good = write(u"a.csv"_s, "x,y\r\n1,2\r\n");
    const QString saving = write(u"list.csv"_s, whole.left(written));
    for (const QString& p : {saving, good}) choose(p);
    session.windows.checkData()->sourceReader().setReadHook([&, done = false]() mutable {
        if (done) return;  // the first source read, the one being saved
        done = true;
        QFile f(saving);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
        f.write(whole.mid(written));
    });
    check([&](Check_data* w) {
        EXPECT_EQ(messages.texts(), QStringList{u"ファイル'%1'は読み込み中に変更されました。\n大きさが変わりました (%2 → %3 バイト)"_s
                                                    .arg(saving)
                                                    .arg(written)
                                                    .arg(whole.size())});
        EXPECT_EQ(kinds(w), (QList<Kind>{Kind::Heading, Kind::Names, Kind::Data}));
        w->findChild<QPushButton*>(u"closeButton"_s)->click();
    });
}

TEST_F(DataCheck, HeadingsShowTheirWholeFileName) {
    // One narrow column and a wide one: either way the heading names its file whole.
    const QString narrow = write(u"a_source_with_a_rather_long_name.csv"_s, "x\r\n1\r\n");
    const QString wide = write(u"b.csv"_s, "a,b,c,d,e,f,g,h\r\n1,2,3,4,5,6,7,8\r\n");
    for (const QString& p : {narrow, wide}) choose(p);
    check([&](Check_data* w) {
        const grid::FlexGrid* g = w->checkGrid();
        const QFontMetrics metrics(g->font());
        for (int block : {1, 2}) {
            const int row = rowOf(w, Kind::Heading, block);
            ASSERT_GE(row, 0);
            const QString title = g->textMatrix(row, 1);
            EXPECT_EQ(title, block == 1 ? narrow : wide);
            EXPECT_GE(g->visualRect(g->model()->index(row, 1)).width(), metrics.horizontalAdvance(title))
                << title.toStdString();
        }
        // The names and data rows keep their own cells.
        EXPECT_EQ(g->columnSpan(rowOf(w, Kind::Names, 1), 1), 1);
        w->findChild<QPushButton*>(u"closeButton"_s)->click();
    });
}

TEST_F(DataCheck, MarksStayWithTheirSheetWhenOneIsPassedOver) {
    if (sources::testing::soffice().isEmpty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    const QString book = dir.filePath(u"book.xls"_s);
    const QList<sources::testing::Sheet> sheets{
        {u"名簿"_s, {{u"氏名"_s, u"番号"_s}, {u"山田"_s, 1.0}}},
        {u"空"_s, {}},
        {u"Sheet3"_s, {{u"id"_s, u"mail"_s}, {7.0, u"a@b.jp"_s}}},
    };
    const QString problem = sources::testing::makeWorkbooks({{book, sheets}}, dir.filePath(u"work"_s));
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    const QString text = write(u"after.csv"_s, "k,v\r\n1,2\r\n");
    choose(book);
    choose(text);

    check([&](Check_data* w) {
        // The empty sheet is passed over: two blocks from the book, then the text file.
        ASSERT_EQ(w->checkGrid()->textMatrix(0, 1), book + u":名簿"_s);
        const int sheet3 = rowOf(w, Kind::Names, 2);
        ASSERT_GE(sheet3, 0);
        EXPECT_EQ(w->checkBlock(w->checkRows()[size_t(sheet3)]).table, u"Sheet3$"_s);
        w->checkGrid()->setChecked(sheet3, 1, true);  // the user ticks Sheet3's names row
        w->checkGrid()->setChecked(rowOf(w, Kind::Names, 3), 1, true);
        w->findChild<QPushButton*>(u"closeButton"_s)->click();
    });
    const xfer::TransferSession& s = session;
    EXPECT_EQ(s.SourceCount, 3);
    EXPECT_FALSE(s.SourceFiles.hasHeader(book, u"名簿$"_s));
    EXPECT_FALSE(s.SourceFiles.hasHeader(book, u"空$"_s));
    EXPECT_TRUE(s.SourceFiles.hasHeader(book, u"Sheet3$"_s));
    EXPECT_TRUE(s.SourceFiles.hasHeader(text, u"after#csv"_s));

    // A run walks every sheet, the passed-over one too, and finds each flag under the sheet's own name.
    sources::SourceReader run;
    xfer::open_source(book, run);
    QList<bool> flags;
    for (const QString& table : run.tableNames()) flags << s.SourceFiles.hasHeader(book, table);
    EXPECT_EQ(flags, (QList<bool>{false, false, true}));

    // Shown again, the marks come back on their own rows; each toggle stores at once, and closing from
    // the title bar unloads the window.
    check([&](Check_data* w) {
        EXPECT_TRUE(w->checkGrid()->isChecked(rowOf(w, Kind::Names, 2), 1));
        EXPECT_FALSE(w->checkGrid()->isChecked(rowOf(w, Kind::Names, 1), 1));
        w->checkGrid()->setChecked(rowOf(w, Kind::Names, 1), 1, true);  // stored at once
        w->checkGrid()->setChecked(rowOf(w, Kind::Names, 1), 1, false);
        w->checkGrid()->setChecked(rowOf(w, Kind::Names, 2), 1, false);
        w->close();
    });
    EXPECT_FALSE(s.SourceFiles.hasHeader(book, u"Sheet3$"_s));
    EXPECT_FALSE(session.windows.checkDataLoaded());
}

// More rows than the window shows: the blocks that fit whole are shown, the first left out is named in the
// message with the limit, and the sources after it are not read (their marks stay as they were).
TEST_F(DataCheck, PastTheRowsShownTheRestIsLeftOutAndNamed) {
    const QString book = write(u"cells.xls"_s, oneCellSheets(Check_data::kMaxRows / 2 + 10));
    const QString after = write(u"after.csv"_s, "k,v\r\n1,2\r\n");
    choose(book);
    choose(after);
    session.SourceFiles.setHasHeader(after, u"after#csv"_s, true);
    check([&](Check_data* w) {
        const auto& rows = w->checkRows();
        const int blocks = int(std::count_if(rows.begin(), rows.end(), [](const xfer::CheckRow& r) { return r.kind == Kind::Heading; }));
        EXPECT_EQ(int(rows.size()), 2 * blocks);
        EXPECT_LE(int(rows.size()), Check_data::kMaxRows);
        EXPECT_GT(int(rows.size()), Check_data::kMaxRows - 2 * 6);  // a block of 5 lines may take six rows
        EXPECT_EQ(w->checkGrid()->rows(), int(rows.size()));
        EXPECT_EQ(w->checkBlock(rows.back()).title, book + u':' + QString::number(blocks - 1, 36));
        EXPECT_EQ(messages.texts(),
                  QStringList{u"データチェックに表示できるのは100,000行までです。\n「%1」から後は表示していません（そのマークは変わりません）。"_s
                                  .arg(book + u':' + QString::number(blocks, 36))});
        w->findChild<QPushButton*>(u"closeButton"_s)->click();
    });
    EXPECT_TRUE(session.SourceFiles.hasHeader(after, u"after#csv"_s));
}

// The grid grows a few thousand rows at a time, the window's events handled between the steps: a look at
// the window during the fill finds part of the rows there (all of them added at once kept the window from
// every key and click for a quarter of a second).
TEST_F(DataCheck, TheGridGrowsInStepsWhileTheWindowTakesEvents) {
    choose(write(u"cells.xls"_s, oneCellSheets(Check_data::kMaxRows / 4)));
    Check_data* window = session.windows.checkData();
    QList<int> seen;  // the grid's rows at each turn of the event loop while it fills, each change once
    QTimer look;
    look.setInterval(0);
    QObject::connect(&look, &QTimer::timeout, [&] {
        const int rows = window->checkGrid()->rows();
        if (window->filling() && (seen.isEmpty() || seen.last() != rows)) seen << rows;
    });
    look.start();
    int filled = 0;
    check([&](Check_data* w) {
        filled = w->checkGrid()->rows();
        w->close();
    });
    EXPECT_EQ(filled, Check_data::kMaxRows / 2);
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](int rows) { return rows > 0 && rows < filled; }))
        << "rows seen while it filled: " << ::testing::PrintToString(std::vector<int>(seen.begin(), seen.end()));
}

// The check has no OK: Enter in its grid presses nothing (閉じる neither), and the source window's OK is
// its default.
TEST_F(DataCheck, EnterOnOpeningPressesNothingInTheCheck) {
    choose(write(u"a.csv"_s, "name,mail\r\nA,a@x.jp\r\n"));
    formstesting::expectEnter(formstesting::enterSeen(list), {u"Merge_file"_s, u"okButton"_s, {}});
    check([&](Check_data* w) {
        formstesting::expectEnter(formstesting::enterSeen(w), {u"Check_data"_s, {}, {}});
        EXPECT_TRUE(w->isVisible());
        w->close();
    });
}

// The data check in its own modal loop, as a user meets it: the source chosen in a real file dialog.
class DataCheckInItsLoop : public TransferFixture {
protected:
    void TearDown() override {
        session.windows.unloadCheckData();
        session.windows.unloadMergeFile();
        session.windows.deleteUnloaded();
        TransferFixture::TearDown();
    }
    forms::ScriptedMessages messages;
};

// 閉じる pressed while the window fills (a workbook past the rows shown, progress on view) ends the fill at
// once, whether the workbook is still being read (on a thread of its own) or its sheets walked and the grid
// filled: the check's wait returns, nothing more is read, and nothing goes on afterwards (no limit message,
// which only a fill that came to its end gives).
TEST_F(DataCheckInItsLoop, CloseDuringTheFillEndsIt) {
    session.CurrentAppId = xfer::kAppIdWorkbook;
    const QString book = write(u"cells.xls"_s, oneCellSheets(4 * Check_data::kMaxRows));  // read in about a second
    const auto busy = [](Check_data* d) { return d->findChild<QProgressBar*>(u"progressBar"_s)->maximum() == 0; };
    const struct {
        const char* name;
        std::function<bool(Check_data*)> ready;
    } cases[] = {
        {"while the workbook is read", [&](Check_data* d) { return d->filling() && d->checkRows().empty() && busy(d); }},
        {"while its sheets are walked", [](Check_data* d) { return d->filling() && !d->checkRows().empty(); }},
    };
    Merge_file* list = session.windows.mergeFile();
    list->show();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        messages.clear();
        size_t rowsAtClose = 0;
        bool progressShown = false;
        formstesting::ModalSteps steps;
        if (list->sourcePaths().isEmpty())
            steps.then<QFileDialog>("file dialog: the workbook", [&](QFileDialog* d) {
                d->selectFile(book);
                static_cast<QDialog*>(d)->accept();
            });
        steps.then<Check_data>("data check: 閉じる while it fills", k.ready, [&](Check_data* d) {
            progressShown = d->findChild<QProgressBar*>(u"progressBar"_s)->isVisible();
            rowsAtClose = d->checkRows().size();
            QTest::mouseClick(d->findChild<QPushButton*>(u"closeButton"_s), Qt::LeftButton);
        });
        steps.start();
        if (list->sourcePaths().isEmpty()) list->chooseFile(0);
        ASSERT_EQ(list->sourcePaths(), QStringList{book});
        list->findChild<QPushButton*>(u"checkButton"_s)->click();  // returns once the check's wait has ended
        EXPECT_TRUE(steps.done());
        Check_data* w = session.windows.checkData();
        EXPECT_FALSE(w->isVisible());
        EXPECT_FALSE(w->filling());
        EXPECT_TRUE(progressShown);
        EXPECT_EQ(w->checkRows().size(), rowsAtClose);
        QTest::qWait(200);
        EXPECT_EQ(w->checkRows().size(), rowsAtClose);
        EXPECT_FALSE(w->filling());
        EXPECT_EQ(messages.texts(), QStringList());
    }
}

// A count chosen while the window fills starts the fill over with it: the list after the workbook shows
// the lines of the new count (its heading, names and 14 records).
TEST_F(DataCheckInItsLoop, ACountChosenDuringTheFillStartsItOver) {
    session.CurrentAppId = xfer::kAppIdWorkbook;
    const QString book = write(u"cells.xls"_s, oneCellSheets(Check_data::kMaxRows / 4));
    QByteArray lines = "name,no\r\n";
    for (int i = 1; i <= 20; ++i) lines += "n," + QByteArray::number(i) + "\r\n";
    const QString text = write(u"list.csv"_s, lines);
    Merge_file* list = session.windows.mergeFile();
    list->show();
    int countShown = 0;
    qsizetype textRows = 0;
    formstesting::ModalSteps steps;
    for (const QString& path : {book, text})
        steps.then<QFileDialog>("file dialog", [path](QFileDialog* d) {
            d->selectFile(path);
            static_cast<QDialog*>(d)->accept();
        });
    steps.then<Check_data>("data check: 15件 while it fills", [](Check_data* d) { return d->filling() && !d->checkRows().empty(); },
                           [](Check_data* d) {
                               auto* combo = d->findChild<QComboBox*>(u"displayRecordsCombo"_s);
                               combo->setCurrentIndex(2);
                               Q_EMIT combo->activated(2);
                           })
        .then<Check_data>("data check, filled again: 閉じる", [](Check_data* d) { return !d->filling(); },
                          [&](Check_data* d) {
                              countShown = d->recordsToShow();
                              for (const xfer::CheckRow& r : d->checkRows())
                                  textRows += d->checkBlock(r).path == text ? 1 : 0;
                              d->findChild<QPushButton*>(u"closeButton"_s)->click();
                          });
    steps.start();
    list->chooseFile(0);
    list->chooseFile(1);
    ASSERT_EQ(list->sourcePaths(), (QStringList{book, text}));
    list->findChild<QPushButton*>(u"checkButton"_s)->click();
    EXPECT_TRUE(steps.done());
    EXPECT_EQ(countShown, 15);
    EXPECT_EQ(textRows, 1 + 1 + 14);
    EXPECT_EQ(messages.texts(), QStringList());
}

}  // namespace
