#include "lm_dataxfer/ChainWindows.h"
#include "lm_dataxfer/Detail.h"
#include "lm_dataxfer/Import_syudou.h"
#include "lm_dataxfer/Merge_Tedou.h"
#include "lm_dataxfer/Merge_progress.h"
#include "lm_dataxfer/TransferSession.h"
#include "lm_dataxfer/tests/RunFixture.h"

#include "platform/forms/Twips.h"
#include "platform/forms/testing/EnterProbe.h"

#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

const QString kErrorMessage = u"処理中にエラーが発生しました。エラーデータは、20050131060553.CSVとしてデータフォルダに出力されました。"_s;
const QString kSearchEnd = u"検索が終了しました。"_s;
const QString kDropQuestion = u"まだ処理されていないレコードが%1件あります。閉じるとこれらのレコードは破棄されます。"
                              u"よろしいですか。\n（残しておく場合は、キャンセルして保存してください。）"_s;
const QString kCutLine = u"文字数が項目の長さを超えたため切り詰めた値：%1件"_s;

class ManualScreensTest : public RunFixture {
protected:
    void TearDown() override {
        unloadChain();
        RunFixture::TearDown();
    }
    void loadChain() {
        session.windows.selProfile();
        session.windows.addProfile();
        session.windows.mergeFile();
        session.windows.mappingCsv();
        session.windows.checkData();
        session.ChainClosed = false;
    }
    void unloadChain() {
        for (auto unload : {&xfer::ChainWindows::unloadAddProfile, &xfer::ChainWindows::unloadSelProfile,
                            &xfer::ChainWindows::unloadMappingCsv, &xfer::ChainWindows::unloadMergeFile,
                            &xfer::ChainWindows::unloadCheckData})
            (session.windows.*unload)();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    bool chainLoaded() {
        return session.windows.selProfileLoaded() && session.windows.addProfileLoaded() &&
               session.windows.mappingCsvLoaded() && session.windows.mergeFileLoaded();
    }

    // メール (key), 氏名 (overwrite), 年齢 (overwrite).
    std::vector<xfer::MappingRow> mergeMapping() {
        return {mapped(u"MAIL1"_s, true), mapped(u"NAME1"_s), mapped(u"AGE"_s)};
    }
    std::vector<xfer::MappingRow> importMapping() {
        return {mapped(u"MAIL1"_s, true), mapped(u"NAME1"_s), mapped(u"AGE"_s)};
    }

    // The run of the job on the book, without its window; its lists for a screen.
    Ran ran(const xfer::RunJob& j) {
        Ran r = runJob(j);
        EXPECT_EQ(r.outcome, xfer::TransferRun::Outcome::Completed);
        return r;
    }

    // The whole transfer from the run start: the run window, then the manual screen, driven by script.
    // atRunWindow sees the run window as it opens.
    template <class Screen>
    void transfer(const xfer::RunJob& j, const std::function<void(Screen*)>& script,
                  const std::function<void(QDialog*)>& atRunWindow = {}) {
        xfer::TransferSession& s = session;
        s.AddrConnString = bookConn;
        s.AddrConn.open(bookConn);
        forms::ScriptedDialogs dialogs;
        dialogs.onModal([&atRunWindow](QDialog* d) {
            auto* w = qobject_cast<Merge_progress*>(d);
            ASSERT_NE(w, nullptr);
            if (atRunWindow) atRunWindow(d);
            EXPECT_TRUE(QTest::qWaitFor([w] { return w->outcome().has_value(); }, 20000));
        });
        bool shown = false;
        dialogs.onModal([&](QDialog* d) {
            auto* w = qobject_cast<Screen*>(d);
            ASSERT_NE(w, nullptr);
            shown = true;
            script(w);
        });
        xfer::startTransferRun(session, j);
        EXPECT_TRUE(shown);
    }

    static void select(QTableView* view, const std::vector<int>& rows) {
        view->clearSelection();
        for (int r : rows)
            view->selectionModel()->select(view->model()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    static int rowWith(const xfer::RowListModel& m, int column, const QString& text) {
        for (int r = 0; r < m.rows(); ++r)
            if (m.cell(r, column) == text) return r;
        return -1;
    }
    static void tick(xfer::RowListModel& held, int row) {
        held.setData(held.index(row, 0), Qt::Checked, Qt::CheckStateRole);
    }

    // A merge screen over one record "重" between addresses 1, 2, … named as given (NAME1; "" none).
    struct Screen {
        xfer::RunJob job;
        Ran ran;
        std::unique_ptr<Merge_Tedou> window;
    };
    Screen oneRecordBetween(const QStringList& names = {QString(), QString()}) {
        for (int no = 1; no <= names.size(); ++no) {
            QMap<QString, QVariant> values{{u"MAIL1"_s, u"d@x.jp"_s}};
            if (!names[no - 1].isEmpty()) values.insert(u"NAME1"_s, names[no - 1]);
            addAddress(no, values);
        }
        Screen s;
        s.job = job(xfer::MergeMode, {csv(u"m.csv"_s, u"mail,name,age\r\nd@x.jp,甲,1\r\n"_s)}, mergeMapping());
        s.ran = ran(s.job);
        s.window = std::make_unique<Merge_Tedou>(session, book, s.job, s.ran.run->mergeLists());
        return s;
    }

    // A screen of either kind over the lists of a run of j, shown.
    struct AnyScreen {
        Ran ran;
        std::unique_ptr<QDialog> window;
        xfer::RowListModel* held = nullptr;  // the screen's heldRecords
        QPushButton* closeButton = nullptr;  // ＯＫ or 閉じる
    };
    AnyScreen shownScreen(const xfer::RunJob& j) {
        AnyScreen s;
        s.ran = ran(j);
        if (j.mode == xfer::MergeMode) {
            auto w = std::make_unique<Merge_Tedou>(session, book, j, s.ran.run->mergeLists());
            s.held = &w->lists().heldRecords;
            s.closeButton = w->okButton;
            s.window = std::move(w);
        } else {
            auto w = std::make_unique<Import_syudou>(session, book, j, s.ran.run->importLists());
            s.held = &w->lists().heldRecords;
            s.closeButton = w->closeButton;
            s.window = std::move(w);
        }
        s.window->show();
        return s;
    }
    enum class Way { Escape, Button, TitleBar };
    static void closeBy(AnyScreen& s, Way way) {
        switch (way) {
            case Way::Escape:
                QTest::keyClick(s.window.get(), Qt::Key_Escape);
                break;
            case Way::Button:
                s.closeButton->click();
                break;
            case Way::TitleBar:
                s.window->close();
                break;
        }
    }
    static QList<QStringList> rowsOf(const xfer::RowListModel& m) {
        QList<QStringList> rows;
        for (int r = 0; r < m.rows(); ++r) rows << rowOf(m, r);
        return rows;
    }

    forms::ScriptedMessages messages;
};

// A merge with matches, conflicts and a bad value, settled on the screen: merge, add, remove, OK.
TEST_F(ManualScreensTest, MergeSettledOnTheScreenEndsWithTheRightAddresses) {
    addAddress(1, {{u"MAIL1"_s, u"a@x.jp"_s}, {u"NAME1"_s, u"元"_s}});
    addAddress(2, {{u"MAIL1"_s, u"dup@x.jp"_s}, {u"NAME1"_s, u"二"_s}});
    addAddress(3, {{u"MAIL1"_s, u"dup@x.jp"_s}, {u"NAME1"_s, u"三"_s}});
    const QString path = csv(u"m.csv"_s,
                             u"mail,name,age\r\n"
                             u"a@x.jp,甲,20\r\n"      // one match: merged by the run
                             u"dup@x.jp,重,30\r\n"    // two matches: 重
                             u"new@x.jp,新,40\r\n"    // none: 未
                             u"bad@x.jp,悪,12a\r\n"   // no number: rejected when the screen opens
                             u"q@x.jp,',50\r\n"_s);   // a name of one quote
    const xfer::RunJob j = job(xfer::MergeMode, {path}, mergeMapping());
    transfer<Merge_Tedou>(j, [&](Merge_Tedou* w) {
        xfer::MergeLists& l = w->lists();
        ASSERT_EQ(l.heldRecords.rows(), 3);
        EXPECT_EQ(rowWith(l.heldRecords, 1, u"bad@x.jp"_s), -1);
        EXPECT_EQ(errorFileBytes(j), text::toCp932(u"bad@x.jp,悪,12a\r\n"_s));
        EXPECT_TRUE(messages.texts().contains(kErrorMessage));
        EXPECT_EQ(l.heldRecords.rowColor(rowWith(l.heldRecords, 1, u"dup@x.jp"_s)), QColor(255, 0, 0));
        EXPECT_EQ(l.heldRecords.rowColor(rowWith(l.heldRecords, 1, u"new@x.jp"_s)), QColor(0, 125, 255));
        EXPECT_TRUE(w->addButton->isEnabled());
        EXPECT_FALSE(w->removeButton->isEnabled());

        // 重 into address 3.
        select(w->incomingList, {rowWith(l.heldRecords, 1, u"dup@x.jp"_s)});
        select(w->candidateList, {rowWith(l.candidates, 0, u"3"_s)});
        w->mergeButton->click();
        EXPECT_EQ(rowWith(l.heldRecords, 1, u"dup@x.jp"_s), -1);
        EXPECT_EQ(l.candidates.rows(), 2);  // candidates stay

        // 新 and the quote as new addresses 4 and 5; then 5 taken back.
        select(w->incomingList, {rowWith(l.heldRecords, 1, u"new@x.jp"_s), rowWith(l.heldRecords, 1, u"q@x.jp"_s)});
        w->addButton->click();
        EXPECT_EQ(l.heldRecords.rows(), 0);
        ASSERT_EQ(l.addedRecords.rows(), 2);
        EXPECT_EQ(l.addedRecords.cell(0, 0), u"4"_s);
        EXPECT_EQ(l.addedRecords.cell(1, 0), u"5"_s);
        EXPECT_FALSE(w->addButton->isEnabled());
        EXPECT_TRUE(w->removeButton->isEnabled());
        select(w->addedList, {1});
        w->removeButton->click();
        ASSERT_EQ(l.heldRecords.rows(), 1);
        EXPECT_EQ(l.heldRecords.cell(0, 1), u"q@x.jp"_s);
        EXPECT_EQ(l.heldRecords.cell(0, 0), u"未"_s);
        EXPECT_EQ(l.heldRecords.rowColor(0), QColor(0, 125, 255));
        messages.answer(forms::Answer::Ok);  // the record left is dropped
        w->okButton->click();
    });
    EXPECT_TRUE(session.ChainClosed);
    EXPECT_EQ(field(1, u"NAME1"_s), QVariant(u"甲"_s));
    EXPECT_EQ(field(2, u"NAME1"_s), QVariant(u"二"_s));
    EXPECT_EQ(field(3, u"NAME1"_s), QVariant(u"重"_s));
    EXPECT_EQ(field(3, u"AGE"_s), QVariant(30.0));
    EXPECT_EQ(field(4, u"NAME1"_s), QVariant(u"新"_s));
    EXPECT_EQ(field(4, u"AGE"_s), QVariant(40.0));
    EXPECT_EQ(count(u"select count(*) from address where address_no=5"_s), 0);
    EXPECT_EQ(count(u"select count(*) from address_info where address_no=5"_s), 0);
    EXPECT_EQ(count(u"select count(*) from address_info where address_no=4"_s), 1);
    EXPECT_EQ(count(u"select address from seqno"_s), 5);  // a removed number is not given again
    EXPECT_EQ(book.scalar(u"select update_date from address_info where address_no=3"_s),
              QVariant(QDate::currentDate().toString(u"yyyy/MM/dd"_s)));
}

// An import with held records, settled on the screen: import, remove, the screen stays empty, close.
TEST_F(ManualScreensTest, ImportSettledOnTheScreenEndsWithTheRightAddresses) {
    addAddress(1, {{u"MAIL1"_s, u"a@x.jp"_s}, {u"NAME1"_s, u"元"_s}});
    const QString path = csv(u"i.csv"_s,
                             u"mail,name,age\r\n"
                             u"a@x.jp,甲,1\r\n"      // in the book: 重
                             u"b@x.jp,乙,2\r\n"      // twice in the run: イン
                             u"b@x.jp,丁,3\r\n"
                             u"c@x.jp,丙,4\r\n"      // imported by the run as 2
                             u"a@x.jp,悪,12a\r\n"_s);  // held, then rejected when the screen opens
    const xfer::RunJob j = job(xfer::ImportMode, {path}, importMapping());
    transfer<Import_syudou>(j, [&](Import_syudou* w) {
        xfer::RowListModel& held = w->lists().heldRecords;
        ASSERT_EQ(held.rows(), 3);
        EXPECT_EQ(errorFileBytes(j), text::toCp932(u"a@x.jp,悪,12a\r\n"_s));
        // Only the check boxes can be changed.
        EXPECT_TRUE(held.flags(held.index(0, 0)) & Qt::ItemIsUserCheckable);
        EXPECT_FALSE(held.setData(held.index(0, 2), u"x"_s, Qt::EditRole));
        EXPECT_FALSE(held.flags(held.index(0, 2)) & Qt::ItemIsEditable);

        // The user ticks with the keyboard; the model's cell reads "-1".
        w->heldList->setFocus();
        w->heldList->setCurrentIndex(held.index(rowWith(held, 3, u"甲"_s), 0));
        QTest::keyClick(w->heldList, Qt::Key_Space);
        EXPECT_EQ(held.cell(rowWith(held, 3, u"甲"_s), 0), u"-1"_s);
        tick(held, rowWith(held, 3, u"乙"_s));
        w->importButton->click();
        ASSERT_EQ(held.rows(), 1);
        EXPECT_EQ(held.cell(0, 3), u"丁"_s);
        EXPECT_EQ(held.rowColor(0), QColor(0, 125, 255));
        EXPECT_EQ(w->work().ManualAddressCounter, 4);

        tick(held, 0);
        w->removeButton->click();
        EXPECT_EQ(held.rows(), 0);
        EXPECT_FALSE(w->importButton->isEnabled());
        EXPECT_FALSE(w->saveButton->isEnabled());
        EXPECT_TRUE(w->isVisible());  // it stays until closed
        w->closeButton->click();
    });
    EXPECT_TRUE(session.ChainClosed);
    EXPECT_EQ(field(2, u"NAME1"_s), QVariant(u"丙"_s));
    EXPECT_EQ(field(3, u"NAME1"_s), QVariant(u"甲"_s));
    EXPECT_EQ(field(4, u"NAME1"_s), QVariant(u"乙"_s));
    EXPECT_EQ(count(u"select count(*) from address where name1='丁'"_s), 0);
    EXPECT_EQ(count(u"select count(*) from address_info"_s), 4);
    EXPECT_EQ(count(u"select address from seqno"_s), 4);
}

// A run whose held records all fail: the screen removes them when it opens and closes by itself.
TEST_F(ManualScreensTest, ScreenWhoseRecordsAllFailClosesAtOnce) {
    const QString path = csv(u"m.csv"_s, u"mail,name,age\r\nx@x.jp,甲,1a\r\ny@x.jp,乙,2b\r\n"_s);
    const xfer::RunJob j = job(xfer::MergeMode, {path}, mergeMapping());
    transfer<Merge_Tedou>(j, [&](Merge_Tedou* w) {
        EXPECT_EQ(w->lists().heldRecords.rows(), 0);
        EXPECT_TRUE(QTest::qWaitFor([w] { return !w->isVisible(); }, 5000));
    });
    EXPECT_TRUE(session.ChainClosed);
    EXPECT_EQ(errorFileBytes(j), text::toCp932(u"x@x.jp,甲,1a\r\ny@x.jp,乙,2b\r\n"_s));
}

// The book refuses the new address (its number is taken: SEQNO behind): nothing of it is written, the
// record stays listed, and the user is told why.
TEST_F(ManualScreensTest, RefusedAddWritesNothingAndKeepsTheRecord) {
    addAddress(1, {{u"MAIL1"_s, u"dup@x.jp"_s}});
    addAddress(2, {{u"MAIL1"_s, u"dup@x.jp"_s}, {u"NAME1"_s, u"元"_s}});
    book.execute(u"update seqno set address=1"_s);
    const xfer::RunJob j = job(xfer::MergeMode, {csv(u"m.csv"_s, u"mail,name,age\r\ndup@x.jp,新,5\r\n"_s)}, mergeMapping());
    Ran r = ran(j);
    xfer::ManualMerge work(session, book, j, r.run->mergeLists(), nullptr);
    ASSERT_EQ(work.lists().heldRecords.rows(), 1);
    messages.clear();
    const xfer::ManualWork::Done done = work.add({0});
    EXPECT_EQ(done.refused, 1);
    EXPECT_EQ(work.lists().heldRecords.rows(), 1);
    EXPECT_EQ(work.lists().addedRecords.rows(), 0);
    EXPECT_EQ(field(2, u"NAME1"_s), QVariant(u"元"_s));
    EXPECT_EQ(count(u"select count(*) from address_info"_s), 2);  // no orphan ADDRESS_INFO row
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().front().startsWith(u"追加できなかったレコード：1件"_s));

    // The same for the manual import.
    const xfer::RunJob ij = job(xfer::ImportMode, {csv(u"i.csv"_s, u"mail,name,age\r\ndup@x.jp,新,5\r\n"_s)}, importMapping());
    Ran ir = ran(ij);
    book.execute(u"update seqno set address=1"_s);
    xfer::ManualImport import(session, book, ij, ir.run->importLists(), nullptr);
    tick(import.lists().heldRecords, 0);
    EXPECT_EQ(import.import().refused, 1);
    EXPECT_EQ(import.lists().heldRecords.rows(), 1);
    EXPECT_EQ(count(u"select count(*) from address_info"_s), 2);
}

// One command is one transaction: when the book gives up the transaction midway, nothing of the command
// stays, in the book or the lists.
TEST_F(ManualScreensTest, CommandUndoneWholeWhenTheTransactionIsLost) {
    const xfer::RunJob j = job(xfer::MergeMode, {csv(u"m.csv"_s, u"mail,name,age\r\na@x.jp,甲,1\r\nb@x.jp,boom,2\r\n"_s)},
                               mergeMapping());
    Ran r = ran(j);
    book.execute(u"create temp trigger boom before insert on address when new.name1='boom' "
                 u"begin select raise(rollback, 'boom'); end"_s);
    xfer::ManualMerge work(session, book, j, r.run->mergeLists(), nullptr);
    const qint64 counter = count(u"select address from seqno"_s);
    const xfer::ManualWork::Done done = work.add({0, 1});
    EXPECT_TRUE(done.failed);
    EXPECT_EQ(count(u"select count(*) from address"_s), 0);
    EXPECT_EQ(count(u"select address from seqno"_s), counter);
    EXPECT_EQ(work.lists().heldRecords.rows(), 2);
    EXPECT_EQ(work.lists().addedRecords.rows(), 0);
    EXPECT_EQ(messages.texts().size(), 1);
}

// The writes of the two screens, piece by piece.
TEST_F(ManualScreensTest, ManualWritesFollowTheirPieceRules) {
    addAddress(1, {{u"MAIL1"_s, u"k@x.jp"_s}});
    addAddress(2, {{u"MAIL1"_s, u"k@x.jp"_s}, {u"NOTE"_s, u"元メモ"_s}});
    // key MAIL1; NAME1+NAME2 in one column; AGE overwrite; NOTE set-when-blank.
    const std::vector<xfer::MappingRow> mapping{mapped(u"MAIL1"_s, true), mapped(u"NAME1,NAME2"_s), mapped(u"AGE"_s),
                                                mapped(u"NOTE"_s, false, u"1"_s), mapped(u"NAME2"_s)};
    const xfer::RunJob j = job(xfer::MergeMode, {csv(u"m.csv"_s, u"h1,h2,h3,h4,h5\r\n"_s)}, mapping);
    xfer::AddressWriter w(book, j.mapping, j.fields);
    using R = xfer::AddressWriter::Result;
    struct Case {
        std::vector<QString> values;
        R result;
        QVariant name1, name2, age;
    };
    const std::vector<Case> adds{
        {{u"n@x.jp"_s, u"山田 太郎"_s, u"1,234"_s, QString(), QString()}, R::Written, u"山田"_s, u"太郎"_s, 1234.0},
        {{u"n@x.jp"_s, u"'"_s, QString(), QString(), u"'"_s}, R::Written, u"'"_s, {}, {}},  // one id: left out
        {{QString(), QString(), QString(), QString(), QString()}, R::Written, {}, {}, {}},    // the number alone
        {{u"n@x.jp"_s, u"x"_s, u"12a"_s, QString(), QString()}, R::Rejected, {}, {}, {}},
    };
    int no = 10;
    for (const Case& c : adds) {
        ++no;
        SCOPED_TRACE(no);
        EXPECT_EQ(w.addAddress(no, c.values), c.result);
        if (c.result != R::Written) {
            EXPECT_EQ(count(u"select count(*) from address where address_no=%1"_s.arg(no)), 0);
            continue;
        }
        EXPECT_EQ(count(u"select count(*) from address_info where address_no=%1"_s.arg(no)), 1);
        EXPECT_EQ(field(no, u"NAME1"_s), c.name1);
        EXPECT_EQ(field(no, u"NAME2"_s), c.name2);
        EXPECT_EQ(field(no, u"AGE"_s), c.age);
    }

    // Merge: only overwrite rows, never the key, never a quote-only piece, the empty NOTE left alone.
    book.execute(u"update address set note=null where address_no=1"_s);
    std::vector<xfer::FieldPiece> written;
    EXPECT_EQ(w.overwriteAddress(1, {u"other@x.jp"_s, u"O'Neil Sr"_s, u"7"_s, u"メモ"_s, u"''"_s}, &written), R::Written);
    EXPECT_EQ(field(1, u"MAIL1"_s), QVariant(u"k@x.jp"_s));
    EXPECT_EQ(field(1, u"NAME1"_s), QVariant(u"O'Neil"_s));
    EXPECT_EQ(field(1, u"NAME2"_s), QVariant(u"Sr"_s));
    EXPECT_EQ(field(1, u"AGE"_s), QVariant(7.0));
    EXPECT_TRUE(field(1, u"NOTE"_s).isNull());
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0].text, u"O'Neil"_s);
    // A failing piece writes nothing of the record.
    EXPECT_EQ(w.overwriteAddress(2, {QString(), u"新"_s, u"x9"_s, QString(), QString()}, nullptr), R::Rejected);
    EXPECT_TRUE(field(2, u"NAME1"_s).isNull());
}

// The candidate shows what a merge wrote, each quote doubled;
// two incoming records on one candidate: only the first is merged.
TEST_F(ManualScreensTest, MergePairsTheSelectionsInOrder) {
    addAddress(1, {{u"MAIL1"_s, u"d@x.jp"_s}});
    addAddress(2, {{u"MAIL1"_s, u"d@x.jp"_s}});
    const xfer::RunJob j = job(xfer::MergeMode,
                               {csv(u"m.csv"_s, u"mail,name,age\r\nd@x.jp,O'Neil,1\r\nd@x.jp,二番,2\r\n"_s)}, mergeMapping());
    Ran r = ran(j);
    xfer::ManualMerge work(session, book, j, r.run->mergeLists(), nullptr);
    xfer::MergeLists& l = work.lists();
    ASSERT_EQ(l.heldRecords.rows(), 2);
    const int candidate = rowWith(l.candidates, 0, u"2"_s);
    const xfer::ManualWork::Done done = work.merge({0, 1}, {candidate});
    EXPECT_EQ(done.written, 1);
    ASSERT_EQ(l.heldRecords.rows(), 1);
    EXPECT_EQ(l.heldRecords.cell(0, 2), u"二番"_s);
    EXPECT_EQ(field(2, u"NAME1"_s), QVariant(u"O'Neil"_s));
    const int nameColumn = int(l.candidates.header().indexOf(u"姓"_s));
    ASSERT_GT(nameColumn, 0);
    EXPECT_EQ(l.candidates.cell(candidate, nameColumn), u"O''Neil"_s);
    EXPECT_TRUE(field(1, u"NAME1"_s).isNull());
}

// Activation checks only what it has not checked: a big list is looked at once, and the rows a command
// brings back were checked before.
TEST_F(ManualScreensTest, ActivationChecksOnlyNewRows) {
    QString text = u"mail,name,age\r\n"_s;
    for (int i = 0; i < 10000; ++i) text += u"n%1@x.jp,名%1,%1\r\n"_s.arg(i);
    text += u"bad@x.jp,悪,zz\r\n"_s;
    const xfer::RunJob j = job(xfer::MergeMode, {csv(u"big.csv"_s, text)}, mergeMapping());
    Ran r = ran(j);
    session.AddrConnString = bookConn;
    Merge_Tedou w(session, book, j, r.run->mergeLists());
    w.show();
    EXPECT_EQ(w.rowsCheckedLastTime(), 10001);
    EXPECT_EQ(w.lists().heldRecords.rows(), 10000);
    w.activate();
    EXPECT_EQ(w.rowsCheckedLastTime(), 0);

    std::vector<int> all(5000);
    for (int i = 0; i < 5000; ++i) all[size_t(i)] = i;
    select(w.incomingList, all);
    w.addButton->click();
    EXPECT_EQ(w.lists().addedRecords.rows(), 5000);
    EXPECT_EQ(count(u"select count(*) from address"_s), 5000);
    select(w.addedList, {0, 1});
    w.removeButton->click();
    w.activate();
    EXPECT_EQ(w.rowsCheckedLastTime(), 0);
    EXPECT_EQ(w.lists().heldRecords.rows(), 5002);
    w.hide();
}

TEST_F(ManualScreensTest, SearchWalksTheCandidatesAndStartsOverAtTheEnd) {
    const auto screen = oneRecordBetween({u"abc"_s, u"ABC"_s, u"xabcx"_s});
    Merge_Tedou& w = *screen.window;
    w.show();
    messages.clear();
    struct Step {
        QString text;
        int currentRow;  // 0-based, -1: unchanged
        bool endMessage;
    };
    const std::vector<Step> steps{
        {u"abc"_s, 0, false}, {u"abc"_s, 2, true},  // case counts: ABC is passed over; the last row ends it
        {u"abc"_s, 0, false},                        // and the next search starts over
        {u"3"_s, -1, true},                          // the address number is not searched
        {u""_s, -1, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.text.toStdString());
        const int before = w.candidateList->currentIndex().row();
        messages.clear();
        w.searchEdit->setText(s.text);
        EXPECT_EQ(w.searchButton->isEnabled(), !s.text.isEmpty());
        QTest::keyClick(w.searchEdit, Qt::Key_Return);  // searches, and presses no ＯＫ with it
        EXPECT_EQ(w.candidateList->currentIndex().row(), s.currentRow < 0 ? before : s.currentRow);
        EXPECT_EQ(messages.texts(), s.endMessage ? QStringList{kSearchEnd} : QStringList());
        EXPECT_TRUE(w.isVisible());
    }
    w.hide();
}

TEST_F(ManualScreensTest, DetailShowsTheCurrentCandidateAndTheScreenChecksAgainAfter) {
    const auto screen = oneRecordBetween({u"一"_s, u"二"_s});
    Merge_Tedou& w = *screen.window;
    w.show();
    w.candidateList->setCurrentIndex(w.lists().candidates.index(rowWith(w.lists().candidates, 0, u"2"_s), 1));
    forms::ScriptedDialogs dialogs;
    QStringList names, values;
    dialogs.onModal([&](QDialog* d) {
        auto* detail = qobject_cast<Detail*>(d);
        ASSERT_NE(detail, nullptr);
        EXPECT_EQ(detail->windowTitle(), u"詳細表示"_s);
        for (int row = 0; row < detail->fieldList->rowCount(); ++row) {
            names << detail->fieldList->item(row, 0)->text();
            values << detail->fieldList->item(row, 1)->text();
        }
        detail->closeButton->click();
    });
    w.detailButton->click();
    ASSERT_EQ(names.size(), w.lists().candidates.columns() - 1);
    EXPECT_EQ(values.at(names.indexOf(u"姓"_s)), u"二"_s);
    EXPECT_EQ(w.rowsCheckedLastTime(), 0);  // activated again, nothing new to check
    w.hide();
}

TEST_F(ManualScreensTest, SaveToAnExistingFileAsksFirst) {
    const auto screen = oneRecordBetween();
    Merge_Tedou& w = *screen.window;
    w.show();
    const QString target = write(u"out/old.csv"_s, "keep");
    forms::ScriptedDialogs dialogs;
    dialogs.chooseFile(target);
    messages.answer(forms::Answer::Cancel);
    w.saveButton->click();
    EXPECT_TRUE(w.SaveFromMerge);
    ASSERT_EQ(dialogs.fileRequests().size(), 1);
    EXPECT_EQ(dialogs.fileRequests().front().title, u"マージ用ファイル名を入力して保存"_s);
    EXPECT_TRUE(messages.texts().contains(u"指定したファイル'old.csv'が既に存在します、新いファイルを上書きしますか？"_s));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep"));
    w.hide();
}

// The merge screen keeps the mark column at 500 twips and the bookkeeping columns hidden; closed from its
// title bar it leaves the chain as it is.
TEST_F(ManualScreensTest, MergeScreenColumnsAndTitleBarClose) {
    const auto screen = oneRecordBetween();
    Merge_Tedou& w = *screen.window;
    w.show();
    const int markWidth = forms::twipsToPixels(500);
    EXPECT_EQ(w.incomingList->columnWidth(0), markWidth);
    w.incomingList->setColumnWidth(0, markWidth * 3);  // the user drags it wider
    EXPECT_EQ(w.incomingList->columnWidth(0), markWidth);
    EXPECT_TRUE(w.incomingList->isColumnHidden(w.lists().heldRecords.columns() - 1));
    const int last = w.lists().addedRecords.columns() - 1;
    for (int c : {0, 1, last}) EXPECT_TRUE(w.addedList->isColumnHidden(c)) << c;
    EXPECT_FALSE(w.addedList->isColumnHidden(2));
    w.close();
    EXPECT_FALSE(session.ChainClosed);
}

// The OK button's mnemonic is a half-width O: Alt+O presses it.
TEST_F(ManualScreensTest, AltOPressesOk) {
    const auto screen = oneRecordBetween();
    Merge_Tedou& w = *screen.window;
    EXPECT_EQ(w.okButton->text(), u"ＯＫ(&O)"_s);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    messages.answer(forms::Answer::Ok);  // its record dropped
    QTest::keyClick(&w, Qt::Key_O, Qt::AltModifier);
    // A mnemonic presses its button as a click shown on screen: released a moment later.
    EXPECT_TRUE(QTest::qWaitFor([this] { return session.ChainClosed; }, 2000));
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

// After a merge of the current record the one after it is current.
TEST_F(ManualScreensTest, MergeMovesOnToTheNextRecord) {
    addAddress(1, {{u"MAIL1"_s, u"d@x.jp"_s}});
    addAddress(2, {{u"MAIL1"_s, u"d@x.jp"_s}});
    const xfer::RunJob j = job(xfer::MergeMode,
                               {csv(u"m.csv"_s, u"mail,name,age\r\nd@x.jp,一,1\r\nd@x.jp,二,2\r\nd@x.jp,三,3\r\n"_s)},
                               mergeMapping());
    Ran r = ran(j);
    Merge_Tedou w(session, book, j, r.run->mergeLists());
    w.show();
    xfer::MergeLists& l = w.lists();
    ASSERT_EQ(l.heldRecords.rows(), 3);
    w.incomingList->setCurrentIndex(l.heldRecords.index(1, 1));
    select(w.incomingList, {1});
    w.candidateList->setCurrentIndex(l.candidates.index(0, 1));
    select(w.candidateList, {0});
    w.mergeButton->click();
    ASSERT_EQ(l.heldRecords.rows(), 2);
    EXPECT_EQ(w.incomingList->currentIndex().row(), 1);
    EXPECT_EQ(l.heldRecords.cell(1, 2), u"三"_s);
    EXPECT_EQ(w.candidateList->currentIndex().row(), 0);
    w.hide();
}

// The import screen: the list fills the window but the button row; closing it any way ends the chain.
TEST_F(ManualScreensTest, ImportScreenLayoutAndClose) {
    addAddress(1, {{u"MAIL1"_s, u"a@x.jp"_s}});
    const xfer::RunJob j = job(xfer::ImportMode, {csv(u"i.csv"_s, u"mail,name,age\r\na@x.jp,甲,1\r\n"_s)}, importMapping());
    Ran r = ran(j);
    Import_syudou w(session, book, j, r.run->importLists());
    w.show();
    w.resize(forms::twipsRect(0, 0, 9000, 5000).size());
    const int width = int(forms::pixelsToTwips(w.width()));
    EXPECT_NEAR(forms::pixelsToTwips(w.heldList->width()), width, 20);
    EXPECT_NEAR(forms::pixelsToTwips(w.heldList->height()), forms::pixelsToTwips(w.height()) - 750, 20);
    EXPECT_NEAR(forms::pixelsToTwips(w.importButton->y()), forms::pixelsToTwips(w.heldList->height()) + 120, 20);
    EXPECT_NEAR(forms::pixelsToTwips(w.closeButton->x()), width - 1500, 20);
    EXPECT_FALSE(session.ChainClosed);
    w.close();  // the title bar
    EXPECT_TRUE(session.ChainClosed);
}

TEST_F(ManualScreensTest, BarDragMovesThePanesWithinTheirSpan) {
    const auto screen = oneRecordBetween();
    Merge_Tedou& w = *screen.window;
    xfer::SplitterTopBottom& s = w.splitter;
    EXPECT_NEAR(s.splitter_total, 2655 + 135 + 2415, 30);
    const QRect upper = w.candidateList->geometry(), lower = w.addedList->geometry();
    s.splitter_mouse_down(Qt::LeftButton);
    const double barTop = forms::pixelsToTwips(w.splitterBar->y());
    EXPECT_FALSE(s.splitter_mouse_move(600 + 200 - barTop));  // under 300 below the upper pane's top
    EXPECT_EQ(w.candidateList->geometry(), upper);
    EXPECT_EQ(w.addedList->geometry(), lower);
    EXPECT_TRUE(s.splitter_mouse_move(600 + 1500 - barTop));
    EXPECT_NEAR(forms::pixelsToTwips(w.candidateList->height()), 1500, 30);
    EXPECT_NEAR(forms::pixelsToTwips(w.addedList->y()), 600 + 1500 + 100, 30);
    EXPECT_EQ(w.addedList->x(), lower.x());
    EXPECT_EQ(w.addedList->width(), lower.width());
    s.splitter_mouse_up();
    EXPECT_FALSE(s.splitter_mouse_move(0));
}

}  // namespace

namespace {

// Closing a screen while records are held asks first, however it is closed: OK drops them and the
// screen goes as it always did; Cancel leaves the screen, its list and the chain as they were. With every
// record settled there is nothing to lose: the screen closes without a question.
TEST_F(ManualScreensTest, ClosingAsksFirstWhileRecordsAreHeld) {
    addAddress(1, {{u"MAIL1"_s, u"d@x.jp"_s}});
    addAddress(2, {{u"MAIL1"_s, u"d@x.jp"_s}});
    // Both records' keys are in the book: the merge holds them as 重 (two matches), the import as 重.
    const QString path = csv(u"h.csv"_s, u"mail,name,age\r\nd@x.jp,甲,1\r\nd@x.jp,乙,2\r\n"_s);
    xfer::open_connections(session, bookConn, baseConn);
    struct Case {
        xfer::TransferMode mode;
        Way way;
        forms::Answer answer;
    };
    std::vector<Case> cases;
    for (xfer::TransferMode mode : {xfer::MergeMode, xfer::ImportMode})
        for (Way way : {Way::Escape, Way::Button, Way::TitleBar})
            for (forms::Answer answer : {forms::Answer::Ok, forms::Answer::Cancel})
                cases.push_back({mode, way, answer});
    for (const Case& c : cases) {
        const bool merge = c.mode == xfer::MergeMode;
        SCOPED_TRACE(::testing::Message() << (merge ? "merge" : "import") << " way " << int(c.way) << " answer "
                                          << int(c.answer));
        loadChain();
        AnyScreen s = shownScreen(job(c.mode, {path}, merge ? mergeMapping() : importMapping()));
        ASSERT_EQ(s.held->rows(), 2);
        const QList<QStringList> listed = rowsOf(*s.held);
        messages.clear();
        messages.answer(c.answer);
        closeBy(s, c.way);
        EXPECT_EQ(messages.texts(), QStringList{kDropQuestion.arg(2)});
        if (c.answer == forms::Answer::Cancel) {
            EXPECT_TRUE(s.window->isVisible());
            EXPECT_EQ(rowsOf(*s.held), listed);
            EXPECT_FALSE(session.ChainClosed);
            EXPECT_TRUE(chainLoaded());
            EXPECT_TRUE(session.windows.checkDataLoaded());
            s.window->hide();
        } else {
            EXPECT_FALSE(s.window->isVisible());
            // As before: the merge screen's ＯＫ closes the chain, its Escape and title bar only the screen;
            // the import screen closes the chain however it goes; 閉じる and ＯＫ also the data check.
            EXPECT_EQ(session.ChainClosed, !merge || c.way == Way::Button);
            EXPECT_EQ(chainLoaded(), merge);
            EXPECT_EQ(session.windows.checkDataLoaded(), c.way != Way::Button);
        }
        EXPECT_EQ(count(u"select count(*) from address"_s), 2);  // nothing of the held records stored
        unloadChain();
    }

    // Nothing held: the records settled through the screen's own commands.
    for (xfer::TransferMode mode : {xfer::MergeMode, xfer::ImportMode})
        for (Way way : {Way::Escape, Way::Button, Way::TitleBar}) {
            SCOPED_TRACE(::testing::Message() << int(mode) << " way " << int(way));
            AnyScreen s = shownScreen(job(mode, {path}, mode == xfer::MergeMode ? mergeMapping() : importMapping()));
            ASSERT_EQ(s.held->rows(), 2);
            if (auto* w = qobject_cast<Merge_Tedou*>(s.window.get())) {
                select(w->incomingList, {0, 1});
                w->addButton->click();
            } else {
                auto* i = qobject_cast<Import_syudou*>(s.window.get());
                tick(i->lists().heldRecords, 0);
                tick(i->lists().heldRecords, 1);
                i->removeButton->click();
            }
            ASSERT_EQ(s.held->rows(), 0);
            ASSERT_TRUE(s.window->isVisible());
            messages.clear();
            messages.answer(forms::Answer::Cancel);  // would keep it open, were it asked
            closeBy(s, way);
            EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
            EXPECT_FALSE(s.window->isVisible());
        }
}

// A value longer than its field is stored cut, and the command's message says how many were.
TEST_F(ManualScreensTest, ManualCommandsReportValuesCut) {
    addAddress(1, {{u"MAIL1"_s, u"d@x.jp"_s}});
    addAddress(2, {{u"MAIL1"_s, u"d@x.jp"_s}});
    const QString longName = QString(15, u'長') + QString(15, u'名');  // 30 characters; 姓 holds 20
    const QString path = csv(u"c.csv"_s, u"mail,name,age\r\nd@x.jp,"_s + longName + u",1\r\nd@x.jp,短,2\r\n"_s);
    enum class Command { Add, Merge, Import };
    struct Case {
        Command command;
        int row;  // 0 the long name, 1 the short one
        QStringList message;
    };
    const std::vector<Case> cases{
        {Command::Add, 0, {u"追加したレコード：1件\n"_s + kCutLine.arg(1)}},
        {Command::Merge, 0, {u"マージしたレコード：1件\n"_s + kCutLine.arg(1)}},
        {Command::Import, 0, {u"インポートしたレコード：1件\n"_s + kCutLine.arg(1)}},
        {Command::Add, 1, {}},  // nothing cut: nothing said
        {Command::Import, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.command) << " row " << c.row);
        const xfer::TransferMode mode = c.command == Command::Import ? xfer::ImportMode : xfer::MergeMode;
        AnyScreen s = shownScreen(job(mode, {path}, mergeMapping()));
        ASSERT_EQ(s.held->rows(), 2);
        const qint64 before = count(u"select max(address_no) from address"_s);
        int written = 0;
        messages.clear();
        if (auto* w = qobject_cast<Merge_Tedou*>(s.window.get())) {
            select(w->incomingList, {c.row});
            if (c.command == Command::Add) {
                w->addButton->click();
                written = int(before) + 1;
            } else {
                select(w->candidateList, {rowWith(w->lists().candidates, 0, u"1"_s)});
                w->mergeButton->click();
                written = 1;
            }
        } else {
            auto* i = qobject_cast<Import_syudou*>(s.window.get());
            tick(i->lists().heldRecords, c.row);
            i->importButton->click();
            written = int(before) + 1;
        }
        EXPECT_EQ(messages.texts(), c.message);
        EXPECT_EQ(field(written, u"NAME1"_s), QVariant(c.row == 0 ? longName.left(20) : u"短"_s));
        EXPECT_EQ(s.held->rows(), 1);
        s.window->hide();
    }
}

}  // namespace

namespace {

// Enter where the focus lands on opening: the run window's 中止 takes it only as the focused button; the
// import screen (no OK) presses nothing, ｲﾝﾎﾟｰﾄ and 削除 included; the merge screen with candidates opens in
// its search box, where Enter searches and presses nothing, and without one (the box off) in the incoming
// list, where Enter is ＯＫ, never the save button; the detail window has its 閉じる only.
TEST_F(ManualScreensTest, EnterOnOpeningPressesNoButtonThatActs) {
    addAddress(1, {{u"MAIL1"_s, u"d@x.jp"_s}, {u"NAME1"_s, u"一"_s}});
    addAddress(2, {{u"MAIL1"_s, u"d@x.jp"_s}, {u"NAME1"_s, u"二"_s}});
    const xfer::RunJob importJob =
        job(xfer::ImportMode, {csv(u"i.csv"_s, u"mail,name,age\r\nd@x.jp,新,5\r\n"_s)}, importMapping());
    int held = -1;
    transfer<Import_syudou>(
        importJob,
        [&](Import_syudou* w) {
            formstesting::expectEnter(formstesting::enterSeen(w), {u"Import_syudou"_s, {}, {}});
            held = w->lists().heldRecords.rows();
        },
        [](QDialog* d) { formstesting::expectEnter(formstesting::enterSeen(d), {u"Merge_progress"_s, {}, u"stopButton"_s}); });
    EXPECT_EQ(held, 1);  // nothing imported or removed

    const struct {
        const char* name;
        QString mail;  // d@x.jp: two candidates; another: none
        bool candidates;
        QString enterPresses;
    } merges[] = {
        {"merge screen with candidates", u"d@x.jp"_s, true, {}},
        {"merge screen without a candidate", u"new@x.jp"_s, false, u"okButton"_s},
    };
    for (const auto& k : merges) {
        SCOPED_TRACE(k.name);
        const QString source = csv(u"m-%1.csv"_s.arg(int(k.candidates)), u"mail,name,age\r\n%1,甲,1\r\n"_s.arg(k.mail));
        AnyScreen merge = shownScreen(job(xfer::MergeMode, {source}, mergeMapping()));
        auto* mergeWindow = static_cast<Merge_Tedou*>(merge.window.get());
        ASSERT_EQ(mergeWindow->lists().candidates.rows() > 0, k.candidates);
        ASSERT_EQ(mergeWindow->lists().heldRecords.rows(), 1);
        formstesting::EnterSeen detail;
        forms::ScriptedDialogs dialogs;
        if (k.candidates) {
            dialogs.onModal([&](QDialog* d) { detail = formstesting::enterSeen(d); });
            mergeWindow->candidateList->setCurrentIndex(mergeWindow->lists().candidates.index(0, 1));
            mergeWindow->detailButton->click();
        }
        formstesting::expectEnter(formstesting::enterSeen(mergeWindow), {u"Merge_Tedou"_s, u"okButton"_s, k.enterPresses});
        if (k.candidates) formstesting::expectEnter(detail, {u"Detail"_s, {}, {}});
        merge.window->hide();
    }
}

}  // namespace

namespace {

// Takes the default of every message box that opens, as a user pressing Enter in it does, and keeps its text.
class EnterInMessageBoxes {
public:
    EnterInMessageBoxes() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            texts << box->text();
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
        });
        timer_.start();
    }
    QStringList texts;

private:
    QTimer timer_;
};

// The manual merge screen with real message boxes: the keys a user presses reach them too.
class ManualMergeKeys : public RunFixture {
protected:
    // The merge screen over a run of one record "甲" of mail, read from a file of that name, shown and active;
    // its window null (a failure noted) when the run or the window did not come so far.
    struct Shown {
        Ran ran;
        std::unique_ptr<Merge_Tedou> window;
    };
    Shown shownScreen(const QString& file, const QString& mail) {
        const xfer::RunJob j = job(xfer::MergeMode, {csv(file, u"mail,name,age\r\n%1,甲,1\r\n"_s.arg(mail))},
                                   {mapped(u"MAIL1"_s, true), mapped(u"NAME1"_s), mapped(u"AGE"_s)});
        Shown s{runJob(j), nullptr};
        EXPECT_EQ(s.ran.outcome, xfer::TransferRun::Outcome::Completed);
        if (s.ran.outcome != xfer::TransferRun::Outcome::Completed) return s;
        s.window = std::make_unique<Merge_Tedou>(session, book, j, s.ran.run->mergeLists());
        s.window->show();
        s.window->activateWindow();
        if (!QTest::qWaitForWindowActive(s.window.get())) {
            ADD_FAILURE() << "the screen did not become active";
            s.window.reset();
        }
        return s;
    }
};

// Without a candidate the screen opens in the incoming list with the row under the focus selected, so that
// the first <<追加 (Alt+A or a click) adds the record the user sees: the Enters after it find nothing left to
// drop, and nothing is asked.
TEST_F(ManualMergeKeys, WithoutACandidateTheFirstAddTakesTheRecordInView) {
    addAddress(1, {{u"MAIL1"_s, u"d@x.jp"_s}});
    enum class Press { AltA, Click };
    for (Press press : {Press::AltA, Press::Click}) {
        SCOPED_TRACE(press == Press::AltA ? "Alt+A" : "a click on <<追加");
        const QString mail = u"new%1@x.jp"_s.arg(int(press));  // in no address: no candidate
        const Shown screen = shownScreen(mail + u".csv"_s, mail);
        ASSERT_TRUE(screen.window);
        Merge_Tedou& w = *screen.window;
        ASSERT_EQ(w.lists().candidates.rows(), 0);
        ASSERT_EQ(w.lists().heldRecords.rows(), 1);
        ASSERT_EQ(QApplication::focusWidget(), w.incomingList);
        EXPECT_EQ(Merge_Tedou::selectedRows(w.incomingList), std::vector<int>{0});

        EnterInMessageBoxes boxes;
        if (press == Press::AltA)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
        else
            QTest::mouseClick(w.addButton, Qt::LeftButton);
        // A mnemonic presses its button as a click shown on screen: released a moment later.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.addButton->isDown(); }, 2000));
        // Then Enter twice: the second goes to the question ＯＫ asks while a record is still held.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (boxes.texts.isEmpty() && w.isVisible()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(boxes.texts, QStringList());
        EXPECT_EQ(count(u"select count(*) from address where mail1='%1'"_s.arg(mail)), 1);
    }
}


// Enters pressed on and on in the merge screen never drop a held record: the first presses ＯＫ, whose question
// takes Enter as its Cancel, and the screen stays with the record listed (without a candidate the screen opens
// with the record selected; with candidates once the incoming list has the focus). Before, the question's
// default was its ＯＫ: the second Enter closed the screen and the record was in neither the book nor a list.
TEST_F(ManualMergeKeys, EntersKeepTheHeldRecords) {
    addAddress(1, {{u"MAIL1"_s, u"d@x.jp"_s}});
    addAddress(2, {{u"MAIL1"_s, u"d@x.jp"_s}});
    for (const bool candidates : {false, true}) {
        SCOPED_TRACE(candidates ? "with candidates" : "without a candidate");
        const QString mail = candidates ? u"d@x.jp"_s : u"new@x.jp"_s;
        const Shown screen = shownScreen(u"e%1.csv"_s.arg(int(candidates)), mail);
        ASSERT_TRUE(screen.window);
        Merge_Tedou& w = *screen.window;
        ASSERT_EQ(w.lists().candidates.rows() > 0, candidates);
        ASSERT_EQ(w.lists().heldRecords.rows(), 1);
        if (candidates) w.incomingList->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == w.incomingList; }, 2000));

        EnterInMessageBoxes boxes;
        for (int press = 0; press < 4; ++press) {
            // The question gives the window back its focus once it closes.
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == w.incomingList; }, 2000));
            QTest::keyClick(w.incomingList, Qt::Key_Return);
            ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.texts.size() > press || !w.isVisible(); }, 2000));
            if (!w.isVisible()) break;
        }
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(boxes.texts, QStringList(4, kDropQuestion.arg(1)));
        EXPECT_EQ(w.lists().heldRecords.rows(), 1);
        EXPECT_EQ(count(u"select count(*) from address where name1='甲'"_s), 0);
        w.hide();
    }
}

}  // namespace
