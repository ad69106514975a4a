/*
 * Tests that drive Mail, Fax and Print through their exec and retry calls on a real book. Each
 * test fills ADDRESS, ADDRESS_INFO and condition sets, queues the scripted preparation window,
 * then checks the SENDBOX row, the SENDLOG rows, the SENDBOX counter in SEQNO, the sending windows
 * recorded in runs and the message boxes shown. letPreparationRun must be queued before any exec
 * that reaches the preparation window, because exec shows it modally. Within a test, jobs are
 * numbered from 1 in the order they succeed, which is why the expected numbers count only the jobs
 * that were made.
 */
#include "addressbook/DebugLog.h"
#include "lm_dispatch/tests/JobFixture.h"
#include "platform/db/DateValue.h"

#include <QDateTime>
#include <QFile>

namespace {

class JobTest : public JobFixture {
protected:
    // Four addresses: 1 and 3 are marked, 2 and 4 are not. Address 2 has no NAME2, and address 3
    // has no NAME1, MAIL1 or birth date. Their ages are 25, 40, 30 and 20, which the age
    // conditions below select on.
    void addFour() {
        addAddress(1, u"山田"_s, u"太郎"_s, u"taro@example.jp"_s, true, 25, u"2000/01/01"_s);
        addAddress(2, u"佐藤"_s, QVariant(), u"sato@example.jp"_s, false, 40, u"1980/05/05"_s);
        addAddress(3, QVariant(), u"花子"_s, QVariant(), true, 30, QVariant());
        addAddress(4, u"田中"_s, u"一郎"_s, u"ichiro@example.jp"_s, false, 20, u"2001/03/03"_s);
    }
};

// With condition set 0 and mode 0, every address is a target whatever its mark.
TEST_F(JobTest, AMailJobForAllAddresses) {
    addFour();
    // An ADDRESS_INFO row without its address is counted but gets no log row; an address without its
    // ADDRESS_INFO row is neither.
    c.execute(u"INSERT INTO ADDRESS_INFO (ADDRESS_NO, MARK, CREATE_DATE) VALUES (9, FALSE, '2026/12/14')"_s);
    // Rows 9 and 10 exist only in ADDRESS_INFO. Address 11 exists only in ADDRESS, so it is
    // neither counted nor logged.
    c.execute(u"INSERT INTO ADDRESS_INFO (ADDRESS_NO, MARK, CREATE_DATE) VALUES (10, TRUE, '2026/12/14')"_s);
    c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, NAME1, MAIL1) VALUES (11, '宙', 'sora@example.jp')"_s);
    // A second of margin on each side keeps the date check independent of how finely SEND_DATE is
    // stored.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    ASSERT_TRUE(mailJob(0, 0));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    EXPECT_EQ(runs, QStringList{u"M:1"_s});
    EXPECT_TRUE(messages.texts().isEmpty());

    db::Recordset box = c.query(u"SELECT * FROM SENDBOX"_s);
    ASSERT_FALSE(box.eof());
    EXPECT_EQ(box.value(u"SENDBOX_NO"_s).toInt(), 1);
    EXPECT_EQ(box.text(u"CONTENT_TYPE"_s), u"M"_s);
    EXPECT_EQ(box.text(u"SUBJECT"_s), u"ご案内"_s);
    // 6 = the four addresses plus the ADDRESS_INFO-only rows 9 and 10. Address 11 is not counted.
    EXPECT_EQ(box.value(u"ALL_COUNT"_s).toInt(), 6);
    EXPECT_EQ(box.value(u"ERR_COUNT"_s).toInt(), 0);
    EXPECT_EQ(box.value(u"CONTENT_NO"_s).toInt(), 5);
    EXPECT_EQ(box.text(u"USE_CONTENT"_s), u"0"_s);
    EXPECT_EQ(box.value(u"ACCOUNT_NO"_s).toInt(), 7);
    const QDateTime boxDate = db::readStoredDate(box.text(u"SEND_DATE"_s));
    EXPECT_TRUE(boxDate >= before && boxDate <= after) << box.text(u"SEND_DATE"_s).toStdString();
    // Closing the record set here matters because the next queries read what the job wrote.
    box.close();  // an open record set would keep reading the book as it was

    // TO_NAME is NAME1, a space, NAME2 and a space, with a missing part and its space left out.
    // For example, 佐藤 with no NAME2 gives "佐藤 ". Each row ends with STATUS 9, RETRYABLE 0, an
    // empty DETAIL_CODE and FAX_REQUESTNO 0. Address 3 has no MAIL1, so its destination is empty.
    EXPECT_EQ(logRows(1), (QStringList{u"1|山田 太郎 |taro@example.jp|9|0||0"_s, u"2|佐藤 |sato@example.jp|9|0||0"_s,
                                       u"3|花子 ||9|0||0"_s, u"4|田中 一郎 |ichiro@example.jp|9|0||0"_s}));
    for (db::Recordset rs = c.query(u"SELECT SEND_DATE FROM SENDLOG"_s); !rs.eof(); rs.moveNext()) {
        const QDateTime d = db::readStoredDate(rs.text(u"SEND_DATE"_s));
        // Each log row's date falls between the box's own date and the end of the call.
        EXPECT_TRUE(d >= boxDate && d <= after);
    }

    // The next job takes the next number.
    ASSERT_TRUE(mailJob(0, 2));
    // Mode 2 keeps only the marked addresses, 1 and 3, and the job takes number 2.
    EXPECT_EQ(runs, (QStringList{u"M:1"_s, u"M:2"_s}));
    EXPECT_EQ(logAddresses(2), (QList<int>{1, 3}));
    // A condition on the address leaves the rows without one out of the count too; a set that tests
    // nothing does not.
    addCondition(3, 1, u"NAME1"_s, u"S"_s, {u"1"_s, u"田"_s});
    // Set 4 gives a value but no method, so it filters nothing.
    addCondition(4, 1, u"AGE"_s, u"N"_s, {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                                          QVariant(), 30});
    ASSERT_TRUE(mailJob(3, 0));
    ASSERT_TRUE(mailJob(4, 2));
    EXPECT_EQ(logAddresses(3), (QList<int>{1, 4}));
    EXPECT_EQ(logAddresses(4), (QList<int>{1, 3}));
    QList<int> counts;
    for (db::Recordset rs = c.query(u"SELECT ALL_COUNT FROM SENDBOX ORDER BY SENDBOX_NO"_s); !rs.eof(); rs.moveNext())
        counts << rs.value(0).toInt();
    // 6 and 3 count the ADDRESS_INFO-only rows: job 2 counts the marked 1, 3 and 10. Job 3's name
    // condition drops rows 9 and 10, leaving 2. Job 4's empty test keeps them, so it counts the
    // marked 1, 3 and 10.
    EXPECT_EQ(counts, (QList<int>{6, 3, 2, 3}));
}

// Each case gives a condition set, a mark mode (0 all, 1 unmarked, 2 marked) and the addresses
// logged. An empty list means exec must return false and add no SENDBOX row.
TEST_F(JobTest, ConditionSetsAndMarkModesSelectTheTargets) {
    addFour();
    const QVariant n;
    addCondition(3, 1, u"NAME1"_s, u"S"_s, {u"1"_s, u"田"_s});       // 山田, 田中
    addCondition(3, 2, u"NAME1"_s, u"S"_s, {u"3"_s, u"佐藤"_s});     // or 佐藤
    // Set 3's age bounds keep only 25 among 山田, 田中 and 佐藤, so with mode 0 only address 1 remains.
    addCondition(3, 3, u"AGE"_s, u"N"_s, {n, n, n, n, n, n, u"1"_s, 21, u"2"_s, 40});  // 25 only of those
    addCondition(4, 1, u"BIRTH"_s, u"D"_s, {n, n, u"2"_s, u"1999/12/31"_s, u"1"_s, u"2001/03/03"_s});  // 1, 4
    // A bound without a method tests nothing: set 5 is all addresses, set 6 only its lower bound.
    addCondition(5, 1, u"AGE"_s, u"N"_s, {n, n, n, n, n, n, n, 30});
    // Age 40 and age 30 pass the lower bound alone, so addresses 2 and 3 are kept; the 35 with no
    // method is ignored.
    addCondition(6, 1, u"AGE"_s, u"N"_s, {n, n, n, n, n, n, u"1"_s, 30, n, 35});  // 3, 2
    const struct {
        int cond, mode;
        QList<int> expected;
    } cases[] = {
        {0, 0, {1, 2, 3, 4}}, {0, 1, {2, 4}}, {0, 2, {1, 3}},  // all addresses filter by mark too
        {3, 0, {1}},          {3, 1, {}},     {3, 2, {1}},     {4, 0, {1, 4}}, {4, 1, {4}},
        {99, 0, {1, 2, 3, 4}}, {99, 1, {2, 4}}, {99, 2, {1, 3}},  // a set without rows: all, mark filter kept
        {5, 1, {2, 4}},        {6, 0, {2, 3}},
    };
    int job = 0;
    // Set 99 has no rows and behaves like set 0, keeping the mark filter.
    for (const auto& cs : cases) {
        SCOPED_TRACE(testing::Message() << "set " << cs.cond << " mode " << cs.mode);
        const int before = count(u"SENDBOX"_s);
        const bool made = mailJob(cs.cond, cs.mode);
        EXPECT_EQ(made, !cs.expected.isEmpty());
        if (!made) {
            EXPECT_EQ(count(u"SENDBOX"_s), before);
            continue;
        }
        // job advances only when a job is made, so it matches the number the next successful exec
        // takes.
        ++job;
        EXPECT_EQ(logAddresses(job), cs.expected);
        // ALL_COUNT equals the targets here because addFour leaves no ADDRESS_INFO-only rows.
        EXPECT_EQ(c.scalar(u"SELECT ALL_COUNT FROM SENDBOX WHERE SENDBOX_NO = ?"_s, {job}).toInt(), cs.expected.size());
    }
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(JobTest, EachDestinationColumnAndKind) {
    addAddress(1, u"山田"_s, u"太郎"_s, u"taro@example.jp"_s, false);
    letPreparationRun();
    ASSERT_TRUE(Mail().exec(1, 2, 0, u"s"_s, u"1"_s, 0, u"MAIL2"_s));
    letPreparationRun();
    // Fax takes FAX1, "03-0000-1". Its window is recorded as "F:2" and its box gets CONTENT_TYPE
    // F.
    ASSERT_TRUE(Fax().exec(1, 2, 0, u"s"_s, u"2"_s, 0, u"FAX1"_s));
    letPreparationRun();
    // Print takes no destination column, and its log rows leave TO_ADDRESS empty.
    ASSERT_TRUE(Print().exec(1, 0, 0, u"s"_s, u"2"_s, 0));
    EXPECT_EQ(runs, (QStringList{u"M:1"_s, u"F:2"_s, u"P:3"_s}));
    EXPECT_EQ(logRows(1), QStringList{u"1|山田 太郎 |m2-1@example.jp|9|0||0"_s});
    EXPECT_EQ(logRows(2), QStringList{u"1|山田 太郎 |03-0000-1|9|0||0"_s});
    EXPECT_EQ(logRows(3), QStringList{u"1|山田 太郎 ||9|0||0"_s});  // print: no destination
    // CONTENT_TYPE and USE_CONTENT joined: a fax job with content use "2".
    EXPECT_EQ(c.scalar(u"SELECT CONTENT_TYPE || USE_CONTENT FROM SENDBOX WHERE SENDBOX_NO = 2"_s).toString(), u"F2"_s);
    // A destination that is no field of the book writes nothing and says so.
    EXPECT_FALSE(Mail().exec(1, 2, 0, u"s"_s, u"0"_s, 0, u"MAIL1 FROM SEQNO --"_s));
    EXPECT_EQ(count(u"SENDBOX"_s), 3);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].contains(u"送信先の項目がありません"_s));
}

// A book that also has a NAME field.
class NameBookTest : public JobFixture {
    QList<FieldGridRow> fields() const override {
        return {textField(u"NAME"_s, u"氏名"_s, 60), textField(u"NAME1"_s, u"姓"_s, 60), textField(u"NAME2"_s, u"名"_s, 60),
                textField(u"MAIL1"_s, u"メール1"_s, 100), textField(u"MAIL2"_s, u"メール2"_s, 200),
                textField(u"FAX1"_s, u"FAX1"_s, 20), typedField(u"AGE"_s, u"年齢"_s, u"数字"_s),
                typedField(u"BIRTH"_s, u"誕生日"_s, u"日付"_s)};
    }
};

// With a NAME field present, the expected TO_NAME is that field followed by a space.
TEST_F(NameBookTest, ABookWithNameTakesThatFieldAlone) {
    addAddress(1, u"山田"_s, u"太郎"_s, u"taro@example.jp"_s, false);
    c.execute(u"UPDATE ADDRESS SET NAME = '山田 太郎' WHERE ADDRESS_NO = 1"_s);
    ASSERT_TRUE(mailJob(0, 0));
    EXPECT_EQ(logRows(1), QStringList{u"1|山田 太郎 |taro@example.jp|9|0||0"_s});
}

// Quotes, commas and %n placeholders in names, condition values and subject must reach the tables
// unchanged, not substituted or split.
TEST_F(JobTest, QuotesCommasAndPlaceholdersAreStoredExactly) {
    const QString name1 = u"O'Neil, \"Jr\" %5"_s;
    const QString name2 = u"%1,%9 ''"_s;
    addAddress(1, name1, name2, u"o'neil@example.jp"_s, false);
    addAddress(2, u"100%"_s, QVariant(), u"x@example.jp"_s, false);
    // The condition's own value holds a quote and a comma too.
    addCondition(3, 1, u"NAME1"_s, u"S"_s, {u"2"_s, u"O'Neil, \""_s});
    addCondition(3, 2, u"NAME1"_s, u"S"_s, {u"3"_s, u"100%"_s});
    const QString subject = u"特価%5, \"限定\" O'Reilly's %1 %%"_s;
    ASSERT_TRUE(mailJob(3, 0, u"MAIL1"_s, subject));
    EXPECT_EQ(c.scalar(u"SELECT SUBJECT FROM SENDBOX"_s).toString(), subject);
    EXPECT_EQ(logRows(1), (QStringList{u"1|"_s + name1 + u' ' + name2 + u" |o'neil@example.jp|9|0||0"_s,
                                       u"2|100% |x@example.jp|9|0||0"_s}));
}

// A trigger aborts the SENDLOG insert for address 3 partway through the job.
TEST_F(JobTest, AFailureInTheMiddleLeavesNoJob) {
    addFour();
    c.execute(u"CREATE TRIGGER fail_third BEFORE INSERT ON SENDLOG WHEN NEW.ADDRESS_NO = 3 "
              u"BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
    // The whole job is undone: no box, no log rows, the counter still 0 and no sending window. The
    // single message starts with the failing ADDRESS_NO and carries the database's own text.
    EXPECT_FALSE(mailJob(0, 0));
    EXPECT_TRUE(runs.isEmpty());
    EXPECT_EQ(count(u"SENDBOX"_s), 0);
    EXPECT_EQ(count(u"SENDLOG"_s), 0);
    EXPECT_EQ(counter(), 0);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith(u"異常な状態が発生しました\nADDRESS_NO 3: "_s)) << messages.texts()[0].toStdString();
    EXPECT_TRUE(messages.texts()[0].contains(u"disk full"_s));

    // An over-long destination fails the same way; an over-long name is cut to its column.
    c.execute(u"DROP TRIGGER fail_third"_s);
    // 60 + 60 characters do not fit. TO_NAME keeps NAME1, the space and 39 of NAME2, 60 + 1 + 39 =
    // 100 units, with no trailing space.
    c.execute(u"UPDATE ADDRESS SET NAME1 = ?, NAME2 = ? WHERE ADDRESS_NO = 2"_s, {QString(60, u'長'), QString(60, u'名')});
    ASSERT_TRUE(mailJob(0, 0));
    EXPECT_EQ(runs, QStringList{u"M:1"_s});
    EXPECT_EQ(c.scalar(u"SELECT TO_NAME FROM SENDLOG WHERE ADDRESS_NO = 2"_s).toString(),
              QString(60, u'長') + u' ' + QString(39, u'名'));
    // A 101-character MAIL2 fits the book's 200-wide column but not the log's destination. The job
    // fails and the first job's 1 box and 4 rows remain.
    c.execute(u"UPDATE ADDRESS SET MAIL2 = ? WHERE ADDRESS_NO = 4"_s, {QString(101, u'a')});
    letPreparationRun();
    EXPECT_FALSE(Mail().exec(1, 1, 0, u"s"_s, u"0"_s, 0, u"MAIL2"_s));
    EXPECT_EQ(count(u"SENDBOX"_s), 1);
    EXPECT_EQ(count(u"SENDLOG"_s), 4);
}

// A name is cut to its column's width in UTF-16 units, never inside a pair: the engine, which counts
// characters, leaves such names to be cut the same way.
TEST_F(JobTest, NamesBeyondTheBmpAreCutByTheirUnits) {
    // U+2000B is one character but a surrogate pair, two UTF-16 units.
    const QString wide = u"\U0002000B"_s;  // one character, two units
    // 50 pairs are 100 units and fill the width, so the space and 太郎 are dropped.
    addAddress(1, wide.repeated(50), u"太郎"_s, u"a@example.jp"_s, false, 20, QVariant());
    // 'a' plus 50 pairs is 101 units. Cutting at 100 would split a pair, so the name keeps 'a' and
    // 49 pairs, 99 units.
    addAddress(2, QString(u"a"_s + wide.repeated(50)), QVariant(), u"b@example.jp"_s, false, 20, QVariant());
    // 20 pairs are 40 units, so " 花子 " fits after them.
    addAddress(3, wide.repeated(20), u"花子"_s, u"c@example.jp"_s, false, 20, QVariant());
    // Exactly the width with the pair last; more than half the width in characters, within it in units.
    addAddress(4, QString(60, u'a'), QString(QString(37, u'b') + wide), u"d@example.jp"_s, false, 20, QVariant());
    // 45 + 5×2 = 55 units, plus " 花子 " = 59, within the width, so the name is written whole with
    // its trailing space.
    addAddress(5, QString(QString(45, u'x') + wide.repeated(5)), u"花子"_s, u"e@example.jp"_s, false, 20, QVariant());
    ASSERT_TRUE(mailJob(0, 0));
    EXPECT_EQ(logRows(1),
              (QStringList{u"1|"_s + wide.repeated(50) + u"|a@example.jp|9|0||0"_s,
                           u"2|a"_s + wide.repeated(49) + u"|b@example.jp|9|0||0"_s,
                           u"3|"_s + wide.repeated(20) + u" 花子 |c@example.jp|9|0||0"_s,
                           u"4|"_s + QString(60, u'a') + u' ' + QString(37, u'b') + wide + u"|d@example.jp|9|0||0"_s,
                           u"5|"_s + QString(45, u'x') + wide.repeated(5) + u" 花子 |e@example.jp|9|0||0"_s}));
}

// Name columns too narrow to fill half the width: the names are written as they are, a date as its text.
class ShortNameBookTest : public JobFixture {
    // NAME1 is only 20 wide and NAME2 is a date field, too narrow to reach half the 100-unit
    // width.
    QList<FieldGridRow> fields() const override {
        return {textField(u"NAME1"_s, u"姓"_s, 20), typedField(u"NAME2"_s, u"名"_s, u"日付"_s),
                textField(u"MAIL1"_s, u"メール1"_s, 100), textField(u"MAIL2"_s, u"メール2"_s, 200),
                textField(u"FAX1"_s, u"FAX1"_s, 20), typedField(u"AGE"_s, u"年齢"_s, u"数字"_s),
                typedField(u"BIRTH"_s, u"誕生日"_s, u"日付"_s)};
    }
};

TEST_F(ShortNameBookTest, NamesAreWrittenWhole) {
    const QString wide = u"\U0002000B"_s;
    // 20 pairs are 40 units in a 20-wide column, yet they are written whole. NAME2 appears as its
    // stored date text.
    addAddress(1, wide.repeated(20), u"2000/01/01 10:30:00"_s, u"a@example.jp"_s, false);
    addAddress(2, u"山田"_s, u"2000/01/01"_s, QVariant(), false);
    // With both names missing, TO_NAME is empty, with no stray space.
    addAddress(3, QVariant(), QVariant(), u"c@example.jp"_s, false);
    ASSERT_TRUE(mailJob(0, 0));
    EXPECT_EQ(logRows(1), (QStringList{u"1|"_s + wide.repeated(20) + u" 2000/01/01 10:30:00 |a@example.jp|9|0||0"_s,
                                       u"2|山田 2000/01/01 ||9|0||0"_s, u"3||c@example.jp|9|0||0"_s}));
}

TEST_F(JobTest, NoTargetOrAClosedPreparationWritesNothing) {
    addAddress(1, u"山田"_s, QVariant(), u"taro@example.jp"_s, true);
    // No target: the window is never shown.
    EXPECT_FALSE(Mail().exec(1, 1, 0, u"s"_s, u"0"_s, 1, u"MAIL1"_s));
    EXPECT_EQ(dialogs.modalsShown(), 0);
    // Closed before its timer: nothing is written and no sending window opens.
    dialogs.onModal([](QDialog* d) { d->reject(); });
    EXPECT_FALSE(Fax().exec(1, 1, 0, u"s"_s, u"0"_s, 0, u"FAX1"_s));
    EXPECT_EQ(dialogs.modalsShown(), 1);
    EXPECT_TRUE(runs.isEmpty());
    EXPECT_EQ(count(u"SENDBOX"_s), 0);
    // The rejected job takes no number: the counter stays 0.
    EXPECT_EQ(counter(), 0);
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(JobTest, JobNumbersAreThirtyTwoBit) {
    addAddress(1, u"山田"_s, QVariant(), u"taro@example.jp"_s, false);
    // 70000 is beyond what a 16-bit number holds. The next job must still be 70001, in the window
    // name and in SENDLOG.
    c.execute(u"UPDATE SEQNO SET SENDBOX = 70000"_s);
    ASSERT_TRUE(mailJob(0, 0));
    EXPECT_EQ(runs, QStringList{u"M:70001"_s});
    EXPECT_EQ(logAddresses(70001), QList<int>{1});
}

TEST_F(JobTest, RetryShowsTheWindowOnlyWhenConnected) {
    // retry only records the window for the given job number. It needs no SENDBOX row.
    EXPECT_TRUE(Mail().retry(12));
    EXPECT_TRUE(Fax().retry(13));
    EXPECT_TRUE(Print().retry(14));
    EXPECT_EQ(runs, (QStringList{u"M:12"_s, u"F:13"_s, u"P:14"_s}));
    // The first CloseDb succeeds and the second reports that nothing was open.
    EXPECT_TRUE(Connect().CloseDb());
    EXPECT_FALSE(Connect().CloseDb());  // not open
    EXPECT_FALSE(Mail().retry(12));
    // Not connected: exec writes nothing.
    addAddress(1, u"山田"_s, QVariant(), u"taro@example.jp"_s, false);
    // With no connection, exec returns false even though a target exists, and no window is added
    // to runs.
    EXPECT_FALSE(Mail().exec(1, 1, 0, u"s"_s, u"0"_s, 0, u"MAIL1"_s));
    EXPECT_EQ(count(u"SENDBOX"_s), 0);
    EXPECT_EQ(runs.size(), 3);
}

TEST_F(JobTest, OpenDbFailsOnAMissingBook) {
    Connect k;
    // Pointing the connection at a file that does not exist makes OpenDb fail. retry then fails
    // too, until the real book is opened again.
    k.SetConnectionString(basCommon::MakeConnectString(dir.filePath(u"none.lmdb"_s)));
    EXPECT_FALSE(k.OpenDb());
    EXPECT_FALSE(Mail().retry(1));
    k.SetConnectionString(book);
    EXPECT_TRUE(k.OpenDb());
    EXPECT_TRUE(Mail().retry(1));
}

}  // namespace

namespace {

TEST_F(JobTest, AFaxJobWritesItsStepsToTheDebugLog) {
    // Removing the log first means the file holds only this job's lines.
    QFile::remove(debuglog::DebugLogPath());
    addAddress(1, u"山田"_s, QVariant(), u"taro@example.jp"_s, false);
    letPreparationRun();
    ASSERT_TRUE(Fax().exec(1, 1, 0, u"s"_s, u"0"_s, 0, u"FAX1"_s));
    QFile f(debuglog::DebugLogPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Three lines, each ending in CR LF: the preparation window's start, then the fax window's
    // start and end.
    EXPECT_EQ(f.readAll(), QByteArray("frmReadySend start\r\nfrmExecutingFax start\r\n"
                                      "frmExecutingFax terminated!!!!!!!!!!!!!!!!!!!!!!\r\n"));
}

}  // namespace
