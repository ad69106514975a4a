#include "lm_dataxfer/BookKeys.h"
#include "lm_dataxfer/TransferSession.h"
#include "lm_dataxfer/tests/RunFixture.h"
#include "platform/sources/testing/BiffBuilder.h"
#include "platform/sources/testing/Workbooks.h"

#include <QDate>

using namespace Qt::StringLiterals;
using xfer::TransferRun;

namespace {

const QColor kRed(255, 0, 0);
const QColor kBlue(0, 125, 255);
const QString kImportDone = u"インポート作業が完成されました"_s;
const QString kMergeDone = u"マージ作業が完成されました。"_s;
const QString kErrorMessage = u"処理中にエラーが発生しました。エラーデータは、20050131060553.CSVとしてデータフォルダに出力されました。"_s;
const QString kRolledBack = u"トランザクションは取消しされた。"_s;
const QString kCutLine = u"\n文字数が項目の長さを超えたため切り詰めた値：%1件"_s;

class TransferRunTest : public RunFixture {
protected:
    // 姓,名,メール(key),誕生日,年齢,DM,備考 onto the book's fields.
    std::vector<xfer::MappingRow> importMapping() {
        return {mapped(u"NAME1"_s), mapped(u"NAME2"_s), mapped(u"MAIL1"_s, true), mapped(u"BIRTH"_s),
                mapped(u"AGE"_s),   mapped(u"DM"_s),    mapped(u"NOTE"_s)};
    }
    // メール(key), 姓 (set when blank), 年齢 (overwrite), 備考 (overwrite).
    std::vector<xfer::MappingRow> mergeMapping() {
        return {mapped(u"MAIL1"_s, true), mapped(u"NAME1"_s, false, u"1"_s), mapped(u"AGE"_s), mapped(u"NOTE"_s)};
    }
};

TEST_F(TransferRunTest, ImportSortsEveryRecordWhereItBelongs) {
    addAddress(1, {{u"MAIL1"_s, u"old@x.jp"_s}, {u"NAME1"_s, u"旧"_s}});
    session.SourceFiles.setHasHeader(u"/some/where.csv"_s, u"where#csv"_s, true);
    session.SourceCount = 1;
    const QString path = csv(u"list.csv"_s,
                             u"姓,名,メール,誕生日,年齢,DM,備考\r\n"
                             u"山田,太郎,a@x.jp,2004/9/8,\"1,234\",True,\"tab\there\r\nnext line\"\r\n"
                             u"佐藤,花子,OLD@x.jp,,,,\r\n"       // the book has it (case ignored)
                             u"鈴木,一郎,dup@x.jp,,,,\r\n"       // two of the run with one key
                             u"鈴木,二郎,dup@x.jp,,,,\r\n"
                             u"高橋,,bad@x.jp,,12a,,\r\n"        // a number that is none
                             u"田中,,bad2@x.jp,,,yes,\r\n"       // a Boolean that is none
                             u",,,,,,\r\n"                      // nothing at all: dropped
                             u"A,,,,,,\r\n"_s);                 // one character in all: dropped
    const xfer::RunJob j = job(xfer::ImportMode, {path}, importMapping());
    Ran r = runJob(j);
    ASSERT_EQ(r.outcome, TransferRun::Outcome::Completed);
    EXPECT_EQ(r.messages, (QStringList{kErrorMessage, kImportDone}));
    EXPECT_TRUE(r.run->RunFinished);

    // 山田 is address 2, every field converted by its type; the TAB and line break stay in their value.
    EXPECT_EQ(field(2, u"NAME1"_s), QVariant(u"山田"_s));
    EXPECT_EQ(field(2, u"BIRTH"_s), QVariant(u"2004/09/08"_s));
    EXPECT_EQ(field(2, u"AGE"_s), QVariant(1234.0));
    EXPECT_EQ(field(2, u"DM"_s), QVariant(true));
    EXPECT_EQ(field(2, u"NOTE"_s), QVariant(u"tab\there\r\nnext line"_s));
    EXPECT_EQ(book.scalar(u"select create_date from address_info where address_no=2"_s),
              QVariant(QDate::currentDate().toString(u"yyyy/MM/dd"_s)));
    // 高橋 and 田中 used up 3 and 4 and went to the error file; nothing else was written.
    EXPECT_EQ(count(u"select count(*) from address"_s), 2);
    EXPECT_EQ(count(u"select count(*) from address_info"_s), 2);
    EXPECT_EQ(count(u"select address from seqno"_s), 4);
    EXPECT_EQ(errorFileBytes(j), text::toCp932(u"高橋,,bad@x.jp,,12a,,\r\n田中,,bad2@x.jp,,,yes,\r\n"_s));
    EXPECT_EQ(r.run->rejectedRecords(), 2);

    const xfer::ImportLists& lists = *r.run->importLists();
    ASSERT_EQ(lists.heldRecords.rows(), 3);
    EXPECT_EQ(rowOf(lists.heldRecords, 0), (QStringList{u"0"_s, u"重"_s, u"佐藤"_s, u"花子"_s, u"OLD@x.jp"_s, {}, {}, {}, {}}));
    EXPECT_EQ(lists.heldRecords.rowColor(0), kRed);
    EXPECT_EQ(rowOf(lists.heldRecords, 1).mid(0, 4), (QStringList{u"0"_s, u"イン"_s, u"鈴木"_s, u"一郎"_s}));
    EXPECT_EQ(rowOf(lists.heldRecords, 2).mid(0, 4), (QStringList{u"0"_s, u"イン"_s, u"鈴木"_s, u"二郎"_s}));
    EXPECT_EQ(lists.heldRecords.rowColor(1), kBlue);
    EXPECT_EQ(lists.heldRecords.rowColor(2), kBlue);
    EXPECT_EQ(lists.heldRecords.header(), (QStringList{{}, u"結果"_s, u"カラム.1"_s, u"カラム.2"_s, u"カラム.3"_s, u"カラム.4"_s,
                                              u"カラム.5"_s, u"カラム.6"_s, u"カラム.7"_s}));
    EXPECT_TRUE(lists.heldCheckColumn);
    // A committed run forgets the header flags.
    EXPECT_TRUE(session.SourceFiles.isEmpty());
    EXPECT_EQ(session.SourceCount, 0);
}

TEST_F(TransferRunTest, NumericLookingKeysOnATextFieldStayText) {
    addAddress(1, {{u"NAME2"_s, u"0312"_s}});
    addAddress(2, {{u"NAME2"_s, u"1234"_s}});
    const QString path = csv(u"keys.csv"_s, u"名,姓\r\n0312,a\r\n312,b\r\n\"1,234\",c\r\n"_s);
    const xfer::RunJob j = job(xfer::ImportMode, {path}, {mapped(u"NAME2"_s, true), mapped(u"NAME1"_s)});
    Ran r = runJob(j);
    ASSERT_EQ(r.outcome, TransferRun::Outcome::Completed);
    const xfer::ImportLists& lists = *r.run->importLists();
    ASSERT_EQ(lists.heldRecords.rows(), 1);  // only "0312" is in the book; 312 and 1,234 are other texts
    EXPECT_EQ(lists.heldRecords.cell(0, 2), u"0312"_s);
    EXPECT_EQ(field(3, u"NAME2"_s), QVariant(u"312"_s));
    EXPECT_EQ(field(4, u"NAME2"_s), QVariant(u"1,234"_s));
}

TEST_F(TransferRunTest, MergeWritesSingleMatchesAndListsTheRest) {
    addAddress(1, {{u"MAIL1"_s, u"a@x.jp"_s}, {u"NAME1"_s, u"山田"_s}, {u"AGE"_s, 30.0}});
    addAddress(2, {{u"MAIL1"_s, u"b@x.jp"_s}, {u"NAME1"_s, u"  "_s}, {u"AGE"_s, 40.0}});
    addAddress(3, {{u"MAIL1"_s, u"dup@x.jp"_s}});
    addAddress(4, {{u"MAIL1"_s, u"dup@x.jp"_s}});
    addAddress(5, {{u"MAIL1"_s, u"c@x.jp"_s}, {u"NOTE"_s, u"keep"_s}});
    addAddress(6, {{u"MAIL1"_s, u"e@x.jp"_s}});
    const QString path = csv(u"merge.csv"_s,
                             u"メール,姓,年齢,備考\r\n"
                             u"a@x.jp,新山田,31,note1\r\n"   // 1: name kept (not blank), age and note overwritten
                             u"b@x.jp,新名,,\r\n"            // 2: blank name set, empty age never overwrites
                             u"dup@x.jp,x,1,\r\n"            // two candidates
                             u"none@x.jp,y,2,\r\n"           // none
                             u"C@X.JP,z,abc,n\r\n"           // 5, but the age is no number
                             u"e@x.jp,p,1,\r\n"              // two records onto 6: both held back
                             u"e@x.jp,q,2,\r\n"_s);
    const xfer::RunJob j = job(xfer::MergeMode, {path}, mergeMapping());
    Ran r = runJob(j);
    ASSERT_EQ(r.outcome, TransferRun::Outcome::Completed);
    EXPECT_EQ(r.messages, (QStringList{kErrorMessage, kMergeDone}));
    EXPECT_FALSE(r.run->RunFinished);

    EXPECT_EQ(field(1, u"NAME1"_s), QVariant(u"山田"_s));
    EXPECT_EQ(field(1, u"AGE"_s), QVariant(31.0));
    EXPECT_EQ(field(1, u"NOTE"_s), QVariant(u"note1"_s));
    EXPECT_EQ(field(2, u"NAME1"_s), QVariant(u"新名"_s));
    EXPECT_EQ(field(2, u"AGE"_s), QVariant(40.0));
    const QString today = QDate::currentDate().toString(u"yyyy/MM/dd"_s);
    EXPECT_EQ(book.scalar(u"select update_date from address_info where address_no=1"_s), QVariant(today));
    // The rejected record wrote nothing, not even the fields before its failing value.
    EXPECT_EQ(field(5, u"NOTE"_s), QVariant(u"keep"_s));
    EXPECT_TRUE(book.scalar(u"select update_date from address_info where address_no=5"_s).isNull());
    EXPECT_TRUE(field(6, u"NAME1"_s).isNull());
    EXPECT_EQ(errorFileBytes(j), QByteArray("C@X.JP,z,abc,n\r\n"));

    const xfer::MergeLists& lists = *r.run->mergeLists();
    EXPECT_EQ(lists.heldRecords.header(), (QStringList{u"結果"_s, u"«MAIL1»"_s, u"«NAME1»"_s, u"«AGE»"_s, u"«NOTE»"_s, u"no"_s}));
    ASSERT_EQ(lists.heldRecords.rows(), 4);
    EXPECT_EQ(rowOf(lists.heldRecords, 0), (QStringList{u"重"_s, u"dup@x.jp"_s, u"x"_s, u"1"_s, {}, u"3"_s}));
    EXPECT_EQ(rowOf(lists.heldRecords, 1), (QStringList{u"未"_s, u"none@x.jp"_s, u"y"_s, u"2"_s, {}, u"4"_s}));
    // Held back for equal keys: their running number is not carried over.
    EXPECT_EQ(rowOf(lists.heldRecords, 2), (QStringList{u"重"_s, u"e@x.jp"_s, u"p"_s, u"1"_s, {}, {}}));
    EXPECT_EQ(rowOf(lists.heldRecords, 3), (QStringList{u"重"_s, u"e@x.jp"_s, u"q"_s, u"2"_s, {}, {}}));
    EXPECT_TRUE(lists.heldRunningNoHidden);
    EXPECT_EQ(lists.heldMarkColumnWidth, 500);
    // Candidates: each once; the merged ones (and the rejected one's) have left the list.
    ASSERT_EQ(lists.candidates.rows(), 3);
    EXPECT_EQ(lists.candidates.cell(0, 0), u"3"_s);
    EXPECT_EQ(lists.candidates.cell(1, 0), u"4"_s);
    EXPECT_EQ(lists.candidates.cell(2, 0), u"6"_s);
    EXPECT_EQ(lists.candidates.header().mid(0, 3), (QStringList{{}, u"姓"_s, u"名"_s}));
}

TEST_F(TransferRunTest, EachSetMethodOfEachFieldType) {
    addAddress(1, {{u"MAIL1"_s, u"k@x.jp"_s}, {u"NAME1"_s, u"有"_s}, {u"AGE"_s, 5.0}, {u"BIRTH"_s, u"2000/01/01"_s},
                   {u"DM"_s, false}});
    addAddress(2, {{u"MAIL1"_s, u"m@x.jp"_s}});
    struct Case {
        QString id, method, value;
        int address;
        QVariant expected;
    } cases[] = {
        {u"NAME1"_s, u"1"_s, u"新"_s, 1, u"有"_s},  // set only when empty
        {u"NAME1"_s, u"2"_s, u"新"_s, 1, u"新"_s},
        {u"NAME1"_s, u"1"_s, u"新"_s, 2, u"新"_s},
        {u"AGE"_s, u"1"_s, u"7"_s, 1, 5.0},
        {u"AGE"_s, u"2"_s, u"7"_s, 1, 7.0},
        {u"BIRTH"_s, u"2"_s, u"2010/2/3"_s, 1, u"2010/02/03"_s},
        {u"BIRTH"_s, u"1"_s, u"2010/2/3"_s, 2, u"2010/02/03"_s},
        {u"DM"_s, u"2"_s, u"True"_s, 1, true},
        {u"DM"_s, u"1"_s, u"1"_s, 2, true},
        {u"NOTE"_s, u"2"_s, QString(2100, u'n'), 1, QString(2000, u'n')},  // cut to 2000 in a merge
    };
    for (const Case& c : cases) {
        const QString mail = c.address == 1 ? u"k@x.jp"_s : u"m@x.jp"_s;
        const QString path = csv(u"m.csv"_s, u"mail,v\r\n"_s + mail + u',' + c.value + u"\r\n"_s);
        Ran r = runJob(job(xfer::MergeMode, {path}, {mapped(u"MAIL1"_s, true), mapped(c.id, false, c.method)}));
        ASSERT_EQ(r.outcome, TransferRun::Outcome::Completed);
        EXPECT_EQ(field(c.address, c.id), c.expected) << c.id.toStdString() << " method " << c.method.toStdString();
        // put the book back for the next case
        book.execute(u"update address set NAME1=?, AGE=?, BIRTH=?, DM=?, NOTE=? where address_no=1"_s,
                     {u"有"_s, 5.0, u"2000/01/01"_s, false, QVariant()});
        book.execute(u"update address set NAME1=?, AGE=?, BIRTH=?, DM=?, NOTE=? where address_no=2"_s,
                     {QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
    }
}

TEST_F(TransferRunTest, ImportNumbersOnAfterARowsAndSplitsAFieldList) {
    const QString path = csv(u"names.csv"_s, u"mail,name\r\nx@x.jp,Yamada Taro Jr\r\ny@x.jp,Yamada\r\n"_s);
    book.execute(u"delete from seqno"_s);  // a book without its counter row gets one
    Ran r = runJob(job(xfer::ImportMode, {path}, {mapped(u"MAIL1"_s, true), mapped(u"NAME1,NAME2"_s)}));
    ASSERT_EQ(r.outcome, TransferRun::Outcome::Completed);
    EXPECT_EQ(field(1, u"NAME1"_s), QVariant(u"Yamada"_s));
    EXPECT_EQ(field(1, u"NAME2"_s), QVariant(u"Taro Jr"_s));
    EXPECT_EQ(field(2, u"NAME1"_s), QVariant(u"Yamada"_s));
    EXPECT_TRUE(field(2, u"NAME2"_s).isNull());
    EXPECT_EQ(count(u"select address from seqno"_s), 2);
}

TEST_F(TransferRunTest, ARefusedInsertIsCountedAndFiledNotCalledComplete) {
    addAddress(1, {{u"MAIL1"_s, u"one@x.jp"_s}});
    book.execute(u"update seqno set address=0"_s);  // the counter behind the book: number 1 is taken
    const QString path = csv(u"r.csv"_s, u"mail,name\r\nnew1@x.jp,甲\r\nnew2@x.jp,乙\r\n"_s);
    const xfer::RunJob j = job(xfer::ImportMode, {path}, {mapped(u"MAIL1"_s, true), mapped(u"NAME1"_s)});
    Ran r = runJob(j);
    ASSERT_EQ(r.outcome, TransferRun::Outcome::Completed);
    EXPECT_EQ(r.run->refusedRecords(), 1);
    EXPECT_EQ(field(1, u"MAIL1"_s), QVariant(u"one@x.jp"_s));
    EXPECT_EQ(field(2, u"MAIL1"_s), QVariant(u"new2@x.jp"_s));
    EXPECT_EQ(count(u"select count(*) from address_info"_s), 2);
    EXPECT_EQ(errorFileBytes(j), text::toCp932(u"new1@x.jp,甲\r\n"_s));
    ASSERT_EQ(r.messages.size(), 2);
    EXPECT_EQ(r.messages[0], kErrorMessage);
    EXPECT_FALSE(r.messages[1].contains(u"完成"_s));
    EXPECT_TRUE(r.messages[1].contains(u"1件"_s)) << r.messages[1].toStdString();
}

TEST_F(TransferRunTest, ARefusedInfoRowTakesItsAddressBackOut) {
    book.execute(u"insert into address_info(address_no,mark,create_date) values(1,0,'2020/01/01')"_s);  // an orphan
    const QString path = csv(u"o.csv"_s, u"mail,name\r\nnew1@x.jp,甲\r\nnew2@x.jp,乙\r\n"_s);
    const xfer::RunJob j = job(xfer::ImportMode, {path}, {mapped(u"MAIL1"_s, true), mapped(u"NAME1"_s)});
    Ran r = runJob(j);
    ASSERT_EQ(r.outcome, TransferRun::Outcome::Completed);
    EXPECT_EQ(r.run->refusedRecords(), 1);
    EXPECT_EQ(count(u"select count(*) from address"_s), 1);  // only new2, as address 2
    EXPECT_EQ(field(2, u"MAIL1"_s), QVariant(u"new2@x.jp"_s));
    EXPECT_EQ(errorFileBytes(j), text::toCp932(u"new1@x.jp,甲\r\n"_s));
}

TEST_F(TransferRunTest, AFailedLookUpHoldsTheRecordBack) {
    addAddress(1, {{u"MAIL1"_s, u"a@x.jp"_s}});
    const QString path = csv(u"f.csv"_s, u"mail,name\r\na@x.jp,甲\r\nz@x.jp,乙\r\n"_s);
    // A key id that is no field of the book: no record can be looked up.
    Ran imp = runJob(job(xfer::ImportMode, {path}, {mapped(u"NOSUCH"_s, true), mapped(u"NAME1"_s)}));
    EXPECT_EQ(imp.run->importLists()->heldRecords.rows(), 2);
    EXPECT_EQ(imp.run->importLists()->heldRecords.cell(1, 1), u"重"_s);
    EXPECT_EQ(count(u"select count(*) from address"_s), 1);
    Ran mrg = runJob(job(xfer::MergeMode, {path}, {mapped(u"NOSUCH"_s, true), mapped(u"NAME1"_s)}));
    ASSERT_EQ(mrg.run->mergeLists()->heldRecords.rows(), 2);
    EXPECT_EQ(mrg.run->mergeLists()->heldRecords.cell(0, 0), u"未"_s);
    EXPECT_EQ(mrg.run->mergeLists()->candidates.rows(), 0);
}

TEST_F(TransferRunTest, StopRollsTheRunBack) {
    book.execute(u"delete from seqno"_s);
    const QString path = csv(u"s.csv"_s, u"mail,name\r\na@x.jp,甲\r\nb@x.jp,乙\r\nc@x.jp,丙\r\n"_s);
    Ran r = runJob(job(xfer::ImportMode, {path}, {mapped(u"MAIL1"_s, true), mapped(u"NAME1"_s)}),
                   [](TransferRun& run) {
                       if (run.RecordsRead == 2) run.stop();
                   });
    EXPECT_EQ(r.outcome, TransferRun::Outcome::Stopped);
    EXPECT_EQ(r.messages, QStringList{kRolledBack});
    EXPECT_TRUE(r.run->RunFinished);
    EXPECT_EQ(count(u"select count(*) from address"_s), 0);
    EXPECT_EQ(count(u"select count(*) from seqno"_s), 1);  // made before the transaction
    EXPECT_EQ(book.transactionLevel(), 0);

    // Stop before the first record: nothing is listed and the merge leaves its chain open.
    Ran m = runJob(job(xfer::MergeMode, {path}, {mapped(u"MAIL1"_s, true), mapped(u"NAME1"_s)}),
                   [](TransferRun& run) { run.stop(); });
    EXPECT_EQ(m.outcome, TransferRun::Outcome::Stopped);
    EXPECT_TRUE(m.run->RunFinished);
    EXPECT_EQ(m.run->mergeLists()->heldRecords.rows(), 0);
}

TEST_F(TransferRunTest, FirstLineReadAsDataWithoutItsHeaderFlag) {
    addAddress(1, {{u"MAIL1"_s, u"a@x.jp"_s}});
    const QString path = csv(u"noheader.csv"_s, u"a@x.jp,甲\r\nb@x.jp,乙\r\n"_s);
    const QString single = csv(u"single.csv"_s, u"c@x.jp,丙\r\n"_s);
    const QString named = csv(u"named.csv"_s, u"mail,name\r\n"_s);  // a header and no data row
    xfer::RunJob j = job(xfer::MergeMode, {path, QString(), single, named}, {mapped(u"MAIL1"_s, true), mapped(u"NAME1"_s)});
    j.headerFlags.clear();
    j.headerFlags.setHasHeader(named, tableOf(named), true);
    Ran r = runJob(j);
    ASSERT_EQ(r.outcome, TransferRun::Outcome::Completed);
    EXPECT_EQ(r.run->RecordsRead, 3);
    EXPECT_EQ(field(1, u"NAME1"_s), QVariant(u"甲"_s));  // the first line, merged
    const xfer::RowListModel& held = r.run->mergeLists()->heldRecords;
    ASSERT_EQ(held.rows(), 2);
    EXPECT_EQ(rowOf(held, 0), (QStringList{u"未"_s, u"b@x.jp"_s, u"乙"_s, u"2"_s}));
    EXPECT_EQ(rowOf(held, 1), (QStringList{u"未"_s, u"c@x.jp"_s, u"丙"_s, u"3"_s}));
}

TEST_F(TransferRunTest, UnreadableSourceIsNamedAtTheEnd) {
    const QString good = csv(u"good.csv"_s, u"mail,name\r\na@x.jp,甲\r\n"_s);
    const QString gone = dir.filePath(u"gone.csv"_s);
    Ran r = runJob(job(xfer::ImportMode, {gone, good}, {mapped(u"MAIL1"_s, true), mapped(u"NAME1"_s)}));
    ASSERT_EQ(r.outcome, TransferRun::Outcome::Completed);
    EXPECT_EQ(field(1, u"NAME1"_s), QVariant(u"甲"_s));
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_TRUE(r.messages[0].contains(gone));
    EXPECT_FALSE(r.messages[0].contains(u"完成"_s));
}

TEST_F(TransferRunTest, WorkbooksSheetBySheet) {
    if (sources::testing::soffice().isEmpty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    addAddress(1, {{u"MAIL1"_s, u"a@x.jp"_s}, {u"AGE"_s, 1.0}});
    const QString xls = dir.filePath(u"list.xls"_s);
    const QList<sources::testing::Sheet> sheets{
        {u"名簿"_s, {{u"mail"_s, u"age"_s, u"birth"_s}, {u"a@x.jp"_s, 42.0, QDate(1990, 5, 6)}, {u"n@x.jp"_s, 7.0, {}}}},
        {u"空"_s, {}},
        {u"追加"_s, {{u"m@x.jp"_s, 3.0, QDate(2001, 2, 3)}, {u"a@x.jp"_s, u"x"_s, {}}, {u"e😀@x.jp"_s, u"12a"_s, {}}}},
    };
    const QString problem = sources::testing::makeWorkbooks({{xls, sheets}}, dir.filePath(u"work"_s));
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    const std::vector<xfer::MappingRow> mapping{mapped(u"MAIL1"_s, true), mapped(u"AGE"_s), mapped(u"BIRTH"_s)};
    xfer::RunJob j = job(xfer::ImportMode, {xls}, mapping);
    j.headerFlags.clear();
    j.headerFlags.setHasHeader(xls, u"名簿$"_s, true);  // 追加 has no names line

    Ran imp = runJob(j);
    ASSERT_EQ(imp.outcome, TransferRun::Outcome::Completed);
    // A rejected record holding a character CP932 lacks: its error line has "?", and the end says so.
    EXPECT_EQ(errorFileBytes(j), QByteArray("e?@x.jp,12a,\r\n"));
    EXPECT_EQ(imp.messages, (QStringList{kErrorMessage, u"インポート作業は終了しましたが、書き込めなかったデータがあります。\n"
                                                        u"Shift-JIS（CP932）で書けない文字を「?」としてエラーデータに出力したレコード：1件"_s}));
    EXPECT_EQ(field(2, u"MAIL1"_s), QVariant(u"n@x.jp"_s));
    EXPECT_EQ(field(3, u"MAIL1"_s), QVariant(u"m@x.jp"_s));  // the sheet's first row, read as data
    EXPECT_EQ(field(3, u"AGE"_s), QVariant(3.0));
    EXPECT_EQ(field(3, u"BIRTH"_s), QVariant(u"2001/02/03"_s));
    ASSERT_EQ(imp.run->importLists()->heldRecords.rows(), 2);  // a@x.jp twice: in the book
    EXPECT_EQ(imp.run->importLists()->heldRecords.cell(0, 3), u"42"_s);

    j.mode = xfer::MergeMode;
    Ran mrg = runJob(j);
    ASSERT_EQ(mrg.outcome, TransferRun::Outcome::Completed);
    // a@x.jp: twice onto address 1, so both records are held back
    EXPECT_EQ(field(1, u"AGE"_s), QVariant(1.0));
    EXPECT_EQ(field(2, u"AGE"_s), QVariant(7.0));
    EXPECT_EQ(field(3, u"BIRTH"_s), QVariant(u"2001/02/03"_s));
    int held = 0;
    for (int row = 0; row < mrg.run->mergeLists()->heldRecords.rows(); ++row)
        held += mrg.run->mergeLists()->heldRecords.cell(row, 1) == u"a@x.jp"_s;
    EXPECT_EQ(held, 2);
}

// The look-up in memory answers what the engine's "=" (or IS NULL) answers on the same book.
TEST_F(TransferRunTest, BookKeysMatchLikeTheEngine) {
    addAddress(1, {{u"NAME1"_s, u"Abc"_s}, {u"AGE"_s, 1234.0}, {u"BIRTH"_s, u"2004/09/08"_s}, {u"DM"_s, true}});
    addAddress(2, {{u"NAME1"_s, u""_s}, {u"AGE"_s, 0.0}, {u"DM"_s, false}});
    addAddress(3, {{u"NAME1"_s, u"ａｂｃ"_s}, {u"BIRTH"_s, u"2004/09/08 10:00:00"_s}});
    addAddress(4, {});
    struct Case {
        QString id, attr, value;
    } cases[] = {
        {u"NAME1"_s, u"T"_s, u"abc"_s},    {u"NAME1"_s, u"T"_s, u"ABC"_s},  {u"NAME1"_s, u"T"_s, u"ＡＢＣ"_s},
        {u"NAME1"_s, u"T"_s, u"ａｂｃ"_s}, {u"NAME1"_s, u"T"_s, QString()}, {u"NAME1"_s, u"T"_s, u" "_s},
        {u"AGE"_s, u"N"_s, u"1,234"_s},    {u"AGE"_s, u"N"_s, u"1234.0"_s}, {u"AGE"_s, u"N"_s, u"-0"_s},
        {u"AGE"_s, u"N"_s, QString()},     {u"BIRTH"_s, u"D"_s, u"2004/9/8"_s},
        {u"BIRTH"_s, u"D"_s, u"2004/09/08 10:00"_s}, {u"DM"_s, u"B"_s, u"true"_s}, {u"DM"_s, u"B"_s, u"0"_s},
        {u"DM"_s, u"B"_s, QString()},
    };
    for (const Case& c : cases) {
        xfer::BookKeys keys;
        keys.load(book, {c.id}, {c.attr});
        const std::optional<QVariant> v = xfer::keyValue(c.value, c.attr);
        ASSERT_TRUE(v.has_value());
        const qint64 engine =
            v->isNull() ? count(u"select count(*) from address where "_s + c.id + u" is null"_s)
                        : book.scalar(u"select count(*) from address where "_s + c.id + u"=?"_s, {*v}).toLongLong();
        EXPECT_EQ(qint64(keys.find({*v}).size()), engine) << c.id.toStdString() << " " << c.value.toStdString();
    }
}


// A large book's keys are read and sorted a piece at a time, the window served between the pieces: equal
// keys still find their addresses in table order, and a Stop from the window ends the load (and the run,
// rolled back, before any source is opened); so does a large source's scan. Before, neither served anything:
// 1.6 s at a million.
TEST_F(TransferRunTest, BookKeysServeTheWindowWhileTheyLoad) {
    constexpr int kAddresses = 100000;  // three runs of the sort and more, merged
    book.execute(u"insert into address(address_no,name1,mail1) with recursive n(i) as (select 1 union all select i+1 from n "
                 u"where i < %1) select i, 'n'||(i % 997), 'm'||i||'@x.jp' from n"_s.arg(kAddresses));
    book.execute(u"insert into address_info(address_no,mark,create_date) select address_no,0,'2020/01/01' from address"_s);
    xfer::BookKeys keys;
    int served = 0;
    ASSERT_TRUE(keys.load(book, {u"NAME1"_s}, {u"T"_s}, [&] { return ++served > 0; }));
    EXPECT_GE(served, kAddresses / 1024);
    for (const int k : {0, 1, 500, 996}) {
        std::vector<int> expected;
        for (db::Recordset rs = book.query(u"select address_no from address where name1=? order by rowid"_s, {u"N%1"_s.arg(k)});
             !rs.eof(); rs.moveNext())
            expected.push_back(rs.value(0).toInt());
        EXPECT_EQ(keys.find({u"n%1"_s.arg(k)}), expected) << k;
    }
    EXPECT_EQ(keys.find({u"m1@x.jp"_s}), std::vector<int>());
    served = 0;
    EXPECT_FALSE(keys.load(book, {u"NAME1"_s}, {u"T"_s}, [&] { return ++served < 50; }));
    EXPECT_EQ(served, 50);
    EXPECT_EQ(keys.find({u"n1"_s}), std::vector<int>());

    // Stop pressed while the keys load.
    const QString path = csv(u"k.csv"_s, u"mail,name\r\nm1@x.jp,甲\r\n"_s);
    for (xfer::TransferMode mode : {xfer::MergeMode, xfer::ImportMode}) {
        SCOPED_TRACE(mode == xfer::MergeMode ? "merge" : "import");
        QStringList messages, opened;
        xfer::TransferRun::Callbacks cb;
        cb.message = [&](const QString& text, forms::Icon) { messages << text; };
        cb.source = [&](const QString& p) { opened << p; };
        TransferRun* self = nullptr;
        int serves = 0;
        cb.serve = [&](bool input) {
            ++serves;
            if (input) self->stop();
        };
        TransferRun run(session, book, job(mode, {path}, {mapped(u"MAIL1"_s, true), mapped(u"NAME1"_s)}), cb);
        self = &run;
        run.setServeInterval(0);
        EXPECT_EQ(run.run(), TransferRun::Outcome::Stopped);
        EXPECT_EQ(serves, 1);
        EXPECT_EQ(opened, QStringList());
        EXPECT_EQ(messages, QStringList{kRolledBack});
        EXPECT_EQ(run.RecordsRead, 0);
        EXPECT_EQ(book.transactionLevel(), 0);
        EXPECT_EQ(count(u"select count(*) from address"_s), kAddresses);
        EXPECT_EQ(count(u"select count(*) from address where name1='甲'"_s), 0);
    }

    // A large source's scan serves the window too, and a Stop there ends the run at its first record.
    QString large = u"mail,name\r\n"_s;
    for (int i = 0; i < 60000; ++i) large += u"big%1@x.jp,乙\r\n"_s.arg(i);  // about 1.2 MB: several pieces
    const QString bigPath = csv(u"big.csv"_s, large);
    QStringList messages;
    xfer::TransferRun::Callbacks cb;
    cb.message = [&](const QString& text, forms::Icon) { messages << text; };
    bool opened = false;
    cb.source = [&](const QString&) { opened = true; };
    TransferRun* self = nullptr;
    int servedInScan = 0;
    cb.serve = [&](bool input) {
        if (!opened || self->RecordsRead > 0) return;
        ++servedInScan;
        if (input) self->stop();
    };
    TransferRun run(session, book, job(xfer::ImportMode, {bigPath}, {mapped(u"MAIL1"_s, true), mapped(u"NAME1"_s)}), cb);
    self = &run;
    run.setServeInterval(0);
    EXPECT_EQ(run.run(), TransferRun::Outcome::Stopped);
    EXPECT_GE(servedInScan, 2);
    EXPECT_EQ(run.RecordsRead, 1);
    EXPECT_EQ(messages, QStringList{kRolledBack});
    EXPECT_EQ(count(u"select count(*) from address where name1='乙'"_s), 0);
}

}  // namespace

namespace {

// A value longer than its field is stored as the field's first characters, and the end message counts
// every value so cut; a run that cuts nothing says what it always said, and a run rolled back reports none.
TEST_F(TransferRunTest, ValuesCutToTheirFieldAreCountedInTheEndMessage) {
    addAddress(1, {{u"MAIL1"_s, u"k@x.jp"_s}, {u"NAME1"_s, u"有"_s}});
    const QString company = QString(80, u'社') + QString(80, u'名');  // 160 characters; メール holds 100
    const QString name = QString(25, u'姓');                          // 姓 holds 20
    struct Case {
        const char* what;
        xfer::TransferMode mode;
        QString csv;
        std::vector<xfer::MappingRow> mapping;
        QString message;
        qint64 cuts;
        int address;
        QString id;
        QString stored;
    };
    const std::vector<Case> cases{
        {"one cut", xfer::ImportMode, u"name,mail\r\n甲,"_s + company + u"\r\n"_s,
         {mapped(u"NAME1"_s, true), mapped(u"MAIL1"_s)}, kImportDone + kCutLine.arg(1), 1, 2, u"MAIL1"_s,
         company.left(100)},
        {"two values of a record and one of another", xfer::ImportMode,
         u"key,name,mail\r\n丁,"_s + name + u',' + company + u"\r\n戊,短,"_s + company + u"\r\n"_s,
         {mapped(u"NAME2"_s, true), mapped(u"NAME1"_s), mapped(u"MAIL1"_s)}, kImportDone + kCutLine.arg(3), 3, 3,
         u"NAME1"_s, name.left(20)},
        {"nothing cut", xfer::ImportMode, u"name,mail\r\n丙,c@x.jp\r\n"_s,
         {mapped(u"NAME1"_s, true), mapped(u"MAIL1"_s)}, kImportDone, 0, 5, u"MAIL1"_s, u"c@x.jp"_s},
        {"merge overwrites", xfer::MergeMode, u"mail,name\r\nk@x.jp,"_s + name + u"\r\n"_s,
         {mapped(u"MAIL1"_s, true), mapped(u"NAME1"_s)}, kMergeDone + kCutLine.arg(1), 1, 1, u"NAME1"_s, name.left(20)},
        {"merge leaves a filled field", xfer::MergeMode, u"mail,name\r\nk@x.jp,"_s + QString(30, u'別') + u"\r\n"_s,
         {mapped(u"MAIL1"_s, true), mapped(u"NAME1"_s, false, u"1"_s)}, kMergeDone, 0, 1, u"NAME1"_s, name.left(20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ran r = runJob(job(c.mode, {csv(u"cut.csv"_s, c.csv)}, c.mapping));
        ASSERT_EQ(r.outcome, TransferRun::Outcome::Completed);
        EXPECT_EQ(r.messages, QStringList{c.message});
        EXPECT_EQ(r.run->cutValues(), c.cuts);
        EXPECT_EQ(field(c.address, c.id), QVariant(c.stored));
    }
    EXPECT_EQ(field(4, u"MAIL1"_s), QVariant(company.left(100)));

    // A run the book gives up after cutting a value stores nothing and counts no cut.
    const qint64 addresses = count(u"select count(*) from address"_s);
    const QString path = csv(u"cut.csv"_s, u"name,mail\r\n己,"_s + QString(160, u'社') + u"\r\nboom,b@x.jp\r\n"_s);
    book.execute(u"create temp trigger boom before insert on address when new.name1='boom' "
                 u"begin select raise(rollback, 'boom'); end"_s);
    Ran r = runJob(job(xfer::ImportMode, {path}, {mapped(u"NAME1"_s, true), mapped(u"MAIL1"_s)}));
    EXPECT_EQ(r.outcome, TransferRun::Outcome::Failed);
    EXPECT_EQ(r.run->cutValues(), 0);
    ASSERT_FALSE(r.messages.isEmpty());
    EXPECT_TRUE(r.messages.back().startsWith(u"データベースに書き込めませんでした。"_s)) << r.messages.back().toStdString();
    for (const QString& m : r.messages) EXPECT_FALSE(m.contains(u"切り詰めた"_s)) << m.toStdString();
    EXPECT_EQ(count(u"select count(*) from address"_s), addresses);
}

}  // namespace

// Many records (over a megabyte of source, read in pieces, in two passes) with a few held back: the book
// and the lists come out as when every record was kept in memory, in the records' order.
TEST_F(TransferRunTest, ManyRecordsWithAFewHeldBack) {
    constexpr int kRows = 30000;
    const QSet<int> inBook{100, 15000, 29990}, twins{7, 21000}, rejected{300}, empty{8000};
    for (int i : inBook) addAddress(i, {{u"MAIL1"_s, u"m%1@x.jp"_s.arg(i)}});
    book.execute(u"update seqno set address=29990"_s);
    QString text = u"姓,名,メール,誕生日,年齢,DM,備考\r\n"_s;
    for (int i = 0; i < kRows; ++i) {
        if (empty.contains(i)) {
            text += u",,,,,,\r\n"_s;
            continue;
        }
        const QString mail = twins.contains(i) ? u"twin@x.jp"_s : u"m%1@x.jp"_s.arg(i);
        text += u"山田%1,太郎,%2,,%3,,\"備考 %1, 長めの値\"\r\n"_s.arg(i).arg(mail, rejected.contains(i) ? u"x"_s : QString::number(i));
    }
    const xfer::RunJob j = job(xfer::ImportMode, {csv(u"many.csv"_s, text)}, importMapping());
    Ran r = runJob(j);
    ASSERT_EQ(r.outcome, TransferRun::Outcome::Completed);

    // Numbers go on from the counter in the records' order; the rejected record uses one up.
    QStringList expected, written;
    int no = 29990;
    for (int i = 0; i < kRows; ++i) {
        if (inBook.contains(i) || twins.contains(i) || empty.contains(i)) continue;
        ++no;
        if (!rejected.contains(i)) expected << u"%1 m%2@x.jp %2"_s.arg(no).arg(i);
    }
    for (db::Recordset rs = book.query(u"select address_no, mail1, age from address where address_no > 29990 order by 1"_s);
         !rs.eof(); rs.moveNext())
        written << u"%1 %2 %3"_s.arg(rs.value(0).toInt()).arg(rs.value(1).toString()).arg(rs.value(2).toInt());
    ASSERT_EQ(written.size(), expected.size());
    for (qsizetype k = 0; k < written.size(); ++k) ASSERT_EQ(written[k], expected[k]) << "address " << k;
    EXPECT_EQ(count(u"select address from seqno"_s), no);
    EXPECT_EQ(errorFileBytes(j), text::toCp932(u"山田300,太郎,m300@x.jp,,x,,\"備考 300, 長めの値\"\r\n"_s));

    const xfer::ImportLists& lists = *r.run->importLists();
    QStringList held;
    const xfer::RowListModel& importHeld = lists.heldRecords;
    for (int k = 0; k < importHeld.rows(); ++k)
        held << importHeld.cell(k, 1) + u' ' + importHeld.cell(k, 2) + u' ' +
                    (importHeld.rowColor(k) == kRed ? u"red"_s : u"blue"_s);
    EXPECT_EQ(held, (QStringList{u"重 山田100 red"_s, u"重 山田15000 red"_s, u"重 山田29990 red"_s, u"イン 山田7 blue"_s,
                                 u"イン 山田21000 blue"_s}));

    // The same list merged back: every record with one address is merged but the twins (one address,
    // held back at the end without their running number); records of no address or of two are listed
    // as they come.
    const xfer::RunJob m = job(xfer::MergeMode, {j.sources.front()}, importMapping());
    book.execute(u"insert into address(address_no,mail1) values(90000,'m15000@x.jp')"_s);  // two candidates
    book.execute(u"insert into address_info(address_no,mark,create_date) values(90000,0,'2020/01/01')"_s);
    book.execute(u"insert into address(address_no,mail1) values(90001,'twin@x.jp')"_s);
    book.execute(u"insert into address_info(address_no,mark,create_date) values(90001,0,'2020/01/01')"_s);
    Ran mr = runJob(m);
    ASSERT_EQ(mr.outcome, TransferRun::Outcome::Completed);
    const xfer::MergeLists& ml = *mr.run->mergeLists();
    QStringList listed;
    ASSERT_LT(ml.heldRecords.rows(), 20);
    const xfer::RowListModel& mergeHeld = ml.heldRecords;
    for (int k = 0; k < mergeHeld.rows(); ++k)
        listed << mergeHeld.cell(k, 0) + u' ' + mergeHeld.cell(k, 3) + u' ' + mergeHeld.cell(k, 8);
    EXPECT_EQ(listed, (QStringList{u"未 m300@x.jp 301"_s, u"未  8001"_s, u"重 m15000@x.jp 15001"_s, u"重 twin@x.jp "_s,
                                   u"重 twin@x.jp "_s}));
    EXPECT_EQ(ml.heldRecords.cell(3, 1), u"山田7"_s);
    EXPECT_EQ(ml.heldRecords.cell(4, 1), u"山田21000"_s);
    EXPECT_EQ(field(29991, u"NOTE"_s), QVariant(u"備考 0, 長めの値"_s));
    EXPECT_EQ(count(u"select count(*) from address_info where update_date is not null"_s), kRows - 5);
    // Candidates in the order the records first name them, the merged ones gone.
    ASSERT_EQ(ml.candidates.rows(), 3);
    EXPECT_EQ(ml.candidates.cell(0, 0), u"90001"_s);
    EXPECT_EQ(ml.candidates.cell(1, 0), u"15000"_s);
    EXPECT_EQ(ml.candidates.cell(2, 0), u"90000"_s);
}

// A header of 5,000 names over lines of one value: each line costs the run only the values it holds, in
// both passes, while a line that holds more (up to the last column, mapped) is read whole and a record held
// back keeps a cell for every column.
TEST_F(TransferRunTest, AWideHeaderOverShortLinesReadsOnlyTheLinesValues) {
    constexpr int kWidth = 5000, kLines = 5000;
    addAddress(1, {{u"MAIL1"_s, u"held@x.jp"_s}});
    QString text = QString(kWidth - 1, u',') + u"\r\n"_s;
    for (int i = 0; i < kLines; ++i) text += u"m%1@x.jp\r\n"_s.arg(i);
    text += u"held@x.jp,,甲\r\n"_s;
    text += u"full@x.jp"_s + QString(kWidth - 1, u',') + u"末\r\n"_s;
    const QString path = csv(u"wide.csv"_s, text);
    std::vector<xfer::MappingRow> mapping(kWidth, mapped(QString()));
    mapping[0] = mapped(u"MAIL1"_s, true);
    mapping[kWidth - 1] = mapped(u"NOTE"_s);
    Ran r = runJob(job(xfer::ImportMode, {path}, mapping));
    ASSERT_EQ(r.outcome, TransferRun::Outcome::Completed);

    EXPECT_EQ(count(u"select count(*) from address"_s), kLines + 2);
    EXPECT_EQ(field(2, u"MAIL1"_s), QVariant(u"m0@x.jp"_s));
    EXPECT_EQ(field(kLines + 2, u"MAIL1"_s), QVariant(u"full@x.jp"_s));
    EXPECT_EQ(field(kLines + 2, u"NOTE"_s), QVariant(u"末"_s));
    const xfer::RowListModel& held = r.run->importLists()->heldRecords;
    ASSERT_EQ(held.rows(), 1);
    QStringList expected(kWidth + 2);
    expected[0] = u"0"_s;
    expected[1] = u"重"_s;
    expected[2] = u"held@x.jp"_s;
    expected[4] = u"甲"_s;
    EXPECT_EQ(held.row(0), expected);
    // Before, every field of every line was read in each pass: 50 million reads.
    EXPECT_LE(r.run->valuesRead(), 2 * (kLines + 3 + kWidth));
}

namespace {

// Records of one key in the run are held back whichever source, sheet or line they come from: the names
// line of a source without names, lines far apart (past the places a text file notes), two sheets of a
// workbook, the second without names. They are kept as where they are found and read there again: each
// row holds the record's own values, in the order the run read them.
class RepeatedKeysTest : public TransferRunTest {
protected:
    void SetUp() override {
        TransferRunTest::SetUp();
        QString text = u"twin@x.jp,一\r\n"_s;
        for (int k = 0; k < 150; ++k) text += u"u%1@x.jp,x\r\n"_s.arg(k);
        text += u"twin@x.jp,二\r\nsolo@x.jp,七\r\n"_s;
        noHeader = csv(u"noheader.csv"_s, text);
        QByteArray first = biffbuild::label(0, 0, "mail") + biffbuild::label(0, 1, "name") +
                           biffbuild::label(1, 0, "pair@x.jp") + biffbuild::label(1, 1, "three");
        for (quint16 k = 0; k < 70; ++k)
            first += biffbuild::label(quint16(k + 2), 0, "v" + QByteArray::number(k) + "@x.jp") + biffbuild::label(quint16(k + 2), 1, "x");
        const QByteArray second = biffbuild::label(0, 0, "pair@x.jp") + biffbuild::label(0, 1, "five") +
                                  biffbuild::label(1, 0, "twin@x.jp") + biffbuild::label(1, 1, "six");
        book2 = write(u"list.xls"_s, biffbuild::largeCompound(biffbuild::bookStream({first, second}, {}, {"A", "B"})));
    }
    xfer::RunJob twinsJob(xfer::TransferMode mode) {
        xfer::RunJob j = job(mode, {noHeader, book2}, {mapped(u"MAIL1"_s, true), mapped(u"NAME1"_s)});
        j.headerFlags.clear();
        j.headerFlags.setHasHeader(book2, u"A$"_s, true);
        return j;
    }
    static QStringList listed(const xfer::RowListModel& held, int from, int count) {
        QStringList rows;
        for (int r = 0; r < held.rows(); ++r) rows << held.row(r).mid(from, count).join(u' ');
        return rows;
    }

    QString noHeader, book2;
};

TEST_F(RepeatedKeysTest, ImportHoldsEachWithItsOwnValues) {
    Ran r = runJob(twinsJob(xfer::ImportMode));
    ASSERT_EQ(r.outcome, TransferRun::Outcome::Completed);
    const xfer::RowListModel& held = r.run->importLists()->heldRecords;
    EXPECT_EQ(listed(held, 1, 3), (QStringList{u"イン twin@x.jp 一"_s, u"イン twin@x.jp 二"_s, u"イン pair@x.jp three"_s,
                                               u"イン pair@x.jp five"_s, u"イン twin@x.jp six"_s}));
    for (int k = 0; k < held.rows(); ++k) EXPECT_EQ(held.rowColor(k), kBlue) << k;
    EXPECT_EQ(count(u"select count(*) from address"_s), 150 + 1 + 70);
    EXPECT_EQ(count(u"select count(*) from address where mail1 in ('twin@x.jp','pair@x.jp')"_s), 0);
    EXPECT_EQ(book.scalar(u"select name1 from address where mail1='solo@x.jp'"_s), QVariant(u"七"_s));
}

TEST_F(RepeatedKeysTest, MergeHoldsEachWithItsOwnValues) {
    addAddress(1, {{u"MAIL1"_s, u"twin@x.jp"_s}});
    addAddress(2, {{u"MAIL1"_s, u"pair@x.jp"_s}});
    addAddress(3, {{u"MAIL1"_s, u"solo@x.jp"_s}});
    Ran r = runJob(twinsJob(xfer::MergeMode));
    ASSERT_EQ(r.outcome, TransferRun::Outcome::Completed);
    QStringList repeated;
    for (const QString& row : listed(r.run->mergeLists()->heldRecords, 0, 3))
        if (row.startsWith(u"重"_s)) repeated << row;
    EXPECT_EQ(repeated, (QStringList{u"重 twin@x.jp 一"_s, u"重 twin@x.jp 二"_s, u"重 pair@x.jp three"_s,
                                     u"重 pair@x.jp five"_s, u"重 twin@x.jp six"_s}));
    EXPECT_EQ(field(3, u"NAME1"_s), QVariant(u"七"_s));
    EXPECT_TRUE(field(1, u"NAME1"_s).isNull());
    EXPECT_TRUE(field(2, u"NAME1"_s).isNull());
}

// A workbook two of whose sheets share a name is not read: before, the first sheet was imported twice and
// the other's addresses dropped without a word. The end names the file and the repeated name.
TEST_F(TransferRunTest, AWorkbookWhoseSheetsShareANameIsNamedNotRead) {
    const QByteArray first = biffbuild::label(0, 0, "mail") + biffbuild::label(1, 0, "a@x.jp");
    const QByteArray second = biffbuild::label(0, 0, "mail") + biffbuild::label(1, 0, "b@x.jp");
    const QString xls = write(u"same.xls"_s, biffbuild::largeCompound(biffbuild::bookStream({first, second}, {}, {"S", "S"})));
    xfer::RunJob j = job(xfer::ImportMode, {xls}, {mapped(u"MAIL1"_s, true)});
    j.headerFlags.setHasHeader(xls, u"S$"_s, true);
    Ran r = runJob(j);
    ASSERT_EQ(r.outcome, TransferRun::Outcome::Completed);
    EXPECT_EQ(count(u"select count(*) from address"_s), 0);
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_TRUE(r.messages[0].contains(xls)) << r.messages[0].toStdString();
    EXPECT_TRUE(r.messages[0].contains(u"「S」"_s)) << r.messages[0].toStdString();
    EXPECT_FALSE(r.messages[0].contains(u"完成"_s));
}

}  // namespace
