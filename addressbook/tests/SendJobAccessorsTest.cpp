/*
 * Tests for the send-job accessors in basSqlSendbox and basSqlSendlog, and for the debug log they
 * write to. Each test gets a fresh book holding one job and four log rows. It changes those rows
 * through the accessors, then reads them back through row(), which joins STATUS, RETRYABLE,
 * DETAIL_CODE and FAX_REQUESTNO with bars. logLines() splits the debug log on CRLF so that whole
 * lines can be compared. The last test covers StatementText, which builds the logged text of a
 * statement.
 */
#include "addressbook/DebugLog.h"
#include "addressbook/basSqlSendbox.h"
#include "addressbook/basSqlSendlog.h"
#include "addressbook/testing/BookFixture.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// A job of four log rows, written by the accessors the preparation uses, and an empty debug log.
class SendJobAccessorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The debug log is removed before anything is written, so logLines() sees only what this
        // test produces.
        book = testing_books::makeBook(dir, u"jobs.lmdb"_s);
        c = db::Connection(book);
        QFile::remove(debuglog::DebugLogPath());
        // InsertSendbox returns the new sendbox number, which later SENDLOG rows use as their key.
        // The first test reads the "F" and "1" arguments back as CONTENT_TYPE and USE_CONTENT.
        job = basSqlSendbox::InsertSendbox(c, u"F"_s, u"件名"_s, QDateTime(QDate(2026, 12, 14), QTime(13, 5, 9)), 4, 0, 3,
                                           u"1"_s, 2);
        // Address numbers 1 to 4, each with its own text ending in that number. The tests address
        // the rows by these numbers.
        for (int no = 1; no <= 4; ++no)
            basSqlSendlog::InsertSendlog(c, job, no, QDateTime(QDate(2026, 12, 14), QTime(13, 5, 10)), u"名 "_s,
                                         u"03-0000-000%1"_s.arg(no), u"9"_s, u"0"_s, QString(), 0);
    }
    // A column with no value comes out as nothing between two bars. For example, row 2 after a
    // plain status update gives "0|0||0".
    QString row(int addressNo) {
        db::Recordset rs = c.query(u"SELECT * FROM SENDLOG WHERE SENDBOX_NO = ? AND ADDRESS_NO = ?"_s, {job, addressNo});
        return rs.text(u"STATUS"_s) + u'|' + rs.text(u"RETRYABLE"_s) + u'|' + rs.text(u"DETAIL_CODE"_s) + u'|' +
               rs.text(u"FAX_REQUESTNO"_s);
    }
    // Returns an empty list when the file does not exist. Every write must end in CRLF, so
    // splitting leaves a trailing empty element, which removeLast drops.
    QStringList logLines() {
        QFile f(debuglog::DebugLogPath());
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QString all = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(all.endsWith(u"\r\n"_s));
        QStringList lines = all.split(u"\r\n"_s);
        lines.removeLast();
        return lines;
    }
    // Members are destroyed in reverse order, so the connection closes before the temporary
    // directory is deleted.
    QTemporaryDir dir;
    QString book;
    db::Connection c;
    int job = 0;
};

TEST_F(SendJobAccessorsTest, TheJobRowAndItsNumber) {
    // The book is new, so the first sendbox number is 1.
    EXPECT_EQ(job, 1);
    db::Recordset rows;
    EXPECT_TRUE(basSqlSendbox::OpenSendbox(c, rows, job));
    EXPECT_EQ(rows.text(u"SEND_DATE"_s), u"2026/12/14 13:05:09"_s);
    EXPECT_EQ(rows.text(u"CONTENT_TYPE"_s) + rows.text(u"USE_CONTENT"_s), u"F1"_s);
    rows.close();
    // A transaction that is rolled back takes the number back too.
    {
        // The transaction is never committed. Leaving the scope rolls it back, and the next insert
        // reuses number 2 instead of skipping to 3.
        db::Transaction t(c);
        EXPECT_EQ(basSqlSendbox::InsertSendbox(c, u"M"_s, u"s"_s, QDateTime::currentDateTime(), 1, 0, 1, u"0"_s, 1), 2);
    }
    EXPECT_EQ(basSqlSendbox::InsertSendbox(c, u"M"_s, u"s"_s, QDateTime::currentDateTime(), 1, 0, 1, u"0"_s, 1), 2);
    // A subject longer than its column is refused, and writes nothing.
    EXPECT_THROW(basSqlSendbox::InsertSendbox(c, u"M"_s, QString(201, u'x'), QDateTime::currentDateTime(), 1, 0, 1,
                                              u"0"_s, 1),
                 db::Error);
    // Two rows: the fixture's job and the insert made after the rollback.
    EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM SENDBOX"_s).toInt(), 2);
}

TEST_F(SendJobAccessorsTest, StatusUpdatesAndTheRowsStillToBeSent) {
    QString code;
    // The code is passed by reference. When it is empty, the accessor fills it in and also writes
    // that value to DETAIL_CODE.
    EXPECT_TRUE(basSqlSendlog::UpdateSendlogMailStatus(c, job, 1, u"1"_s, code));
    EXPECT_EQ(code, u"12021"_s);  // no code recorded: the caller's variable gets it too
    EXPECT_EQ(row(1), u"1|0|12021|0"_s);
    EXPECT_TRUE(basSqlSendlog::UpdateSendlogStatus(c, job, 2, u"0"_s));
    EXPECT_TRUE(basSqlSendlog::UpdateSendlogRequestNo(c, job, 3, 40000));  // beyond 16 bits
    // This update finds the row by its FAX_REQUESTNO, so it reaches row 3 through the 40000 set
    // just before, not through the address number.
    EXPECT_TRUE(basSqlSendlog::UpdateSendLogFaxStatus(c, job, 40000, u"1"_s, u"7"_s));
    EXPECT_EQ(row(3), u"1|1|7|40000"_s);
    EXPECT_EQ(row(2), u"0|0||0"_s);

    db::Recordset rows;
    // The return value is the row count. Row 2 (status 0) and row 3 (RETRYABLE 1) are left out.
    // Rows 1 and 4 come back in address order.
    EXPECT_EQ(basSqlSendlog::OpenSendlogToSend(c, rows, job), 2);  // 1 failed, 4 not run; 2 done, 3 never again
    QList<int> toSend;
    for (; !rows.eof(); rows.moveNext()) toSend << rows.value(u"ADDRESS_NO"_s).toInt();
    EXPECT_EQ(toSend, (QList<int>{1, 4}));

    EXPECT_TRUE(basSqlSendbox::UpdateSendboxErrCount(c, job));
    // 3 agrees with rows 1, 3 and 4, the ones whose status is not 0.
    EXPECT_EQ(c.scalar(u"SELECT ERR_COUNT FROM SENDBOX WHERE SENDBOX_NO = ?"_s, {job}).toInt(), 3);
    c.execute(u"DROP TABLE SENDLOG"_s);
    // Once its source table is gone, the update reports false instead of throwing, and ERR_COUNT
    // keeps its last value.
    EXPECT_FALSE(basSqlSendbox::UpdateSendboxErrCount(c, job));
    EXPECT_EQ(c.scalar(u"SELECT ERR_COUNT FROM SENDBOX WHERE SENDBOX_NO = ?"_s, {job}).toInt(), 3);
}

// Each case writes a status and code to row 4 and expects the RETRYABLE value shown. Code 211
// gives 1 while 21 gives 0, so the match is on the whole code, not on a prefix.
TEST_F(SendJobAccessorsTest, AFaxRowMaySendAgainWhenDoneOrForCertainCodes) {
    const struct {
        QString status, code, retryable;
    } cases[] = {
        {u"0"_s, u"0"_s, u"0"_s},  {u"1"_s, u"1"_s, u"0"_s},  {u"1"_s, u"21"_s, u"0"_s}, {u"1"_s, u"33"_s, u"0"_s},
        {u"1"_s, u"34"_s, u"0"_s}, {u"1"_s, u"35"_s, u"0"_s}, {u"1"_s, u"3"_s, u"1"_s},  {u"1"_s, u"99"_s, u"1"_s},
        {u"1"_s, u"211"_s, u"1"_s},
    };
    for (const auto& cs : cases) {
        EXPECT_TRUE(basSqlSendlog::UpdateSendLogFaxStatus2(c, job, 4, cs.status, cs.code));
        EXPECT_EQ(row(4), cs.status + u'|' + cs.retryable + u'|' + cs.code + u"|0"_s) << cs.code.toStdString();
    }
}

// A code passed in that is already non-empty is kept and logged as detail. The mail update logs a
// separator, the statement and three values. The later fax update adds just one line.
TEST_F(SendJobAccessorsTest, TheDebugLogHoldsTheStatementsAndNoConnection) {
    QString code = u"11004"_s;
    basSqlSendlog::UpdateSendlogMailStatus(c, job, 2, u"1"_s, code);
    basSqlSendlog::UpdateSendLogFaxStatus2(c, job, 3, u"0"_s, u"0"_s);
    const QString update =
        u"UPDATE SENDLOG SET STATUS = '%1', RETRYABLE = '0', DETAIL_CODE = '%2' WHERE SENDBOX_NO = 1 AND ADDRESS_NO = %3"_s;
    EXPECT_EQ(logLines(), (QStringList{u"------------------------------------"_s, u"sql="_s + update.arg(u"1"_s, code, u"2"_s),
                                       u"detail=11004"_s, u"sendbox_no=1"_s, u"address_no=2"_s,
                                       u"UpdateSendLogFaxStatus2="_s + update.arg(u"0"_s, u"0"_s, u"3"_s)}));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(debuglog::DebugLogPath()).constData(), &st), 0);
    // Only the owner may read and write the log.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const QString all = logLines().join(u'\n');
    EXPECT_FALSE(all.contains(book)) << "no connection string";
    EXPECT_FALSE(all.contains(dir.path()));

    // Appended, never truncated; a link in its place is not followed.
    debuglog::WriteDebugLog(u"frmReadySend start"_s);
    // The six lines already there plus one, so the earlier content survived.
    EXPECT_EQ(logLines().size(), 7);
    const QString target = dir.filePath(u"elsewhere.txt"_s);
    QFile::remove(debuglog::DebugLogPath());
    // A symbolic link named like the log points at a file that does not exist. Writing must not
    // create that file.
    ASSERT_TRUE(QFile::link(target, debuglog::DebugLogPath()));
    debuglog::WriteDebugLog(u"x"_s);
    EXPECT_FALSE(QFileInfo::exists(target));
    // The link is removed so that later tests start without a log.
    QFile::remove(debuglog::DebugLogPath());
}

// Each ? outside quotes takes the next value in turn. Text is quoted with its apostrophes doubled,
// and a number goes in bare. The ? inside '?' is left alone, as is the fourth ?, which has no
// value left.
TEST(DebugLog, StatementTextQuotesTextsOutsideLiterals) {
    EXPECT_EQ(debuglog::StatementText(u"UPDATE T SET A = ?, B = '?' WHERE C = ? AND D = ?"_s, {u"it's"_s, 5}),
              u"UPDATE T SET A = 'it''s', B = '?' WHERE C = 5 AND D = ?"_s);
}

}  // namespace
