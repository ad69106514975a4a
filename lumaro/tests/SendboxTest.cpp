#include "addressbook/SendResultText.h"
#include "addressbook/basCommon.h"
#include "addressbook/basSqlSendbox.h"
#include "addressbook/basSqlSendlog.h"
#include "lm_dispatch/PendingResults.h"
#include "lm_dispatch/PrintRun.h"
#include "lm_dispatch/SendingWindows.h"
#include "lm_dispatch/testing/MailRunJob.h"
#include "lm_dispatch/testing/MailRunWindow.h"
#include "lm_dispatch/testing/PrintRunWindow.h"
#include "lumaro/frmSendbox.h"
#include "lumaro/frmSendlog.h"
#include "lumaro/tests/MainWindowFixture.h"
#include "platform/fax/FaxSettings.h"
#include "platform/fax/testing/FakeFax.h"
#include "platform/files/testing/SmallDisk.h"
#include "platform/grid/FlexGrid.h"
#include "platform/mail/testing/MailPeer.h"
#include "platform/print/Printers.h"
#include "platform/print/testing/PdfReadBack.h"
#include "platform/print/testing/PrivateCups.h"
#include "platform/text/Iso2022Jp.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QFontMetrics>
#include <QScopeGuard>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QColor kRed(255, 0, 0);

// A book with four jobs: a mail job with one failed, one unsent, one done and one never-again row, a fax
// job without failures, a print job with an error count and a job whose content is gone.
class SendboxTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        window->OpenDatabase(bookToOpen());
        ASSERT_TRUE(bookOpen());
        db::Connection& c = *program::AddrConn;
        c.execute(u"INSERT INTO C_FOLDER VALUES (1, 0, 'C', 'お知らせ', 12)"_s);
        c.execute(u"INSERT INTO C_FOLDER VALUES (2, 0, 'C', '請求書', 13)"_s);
        const QDateTime when(QDate(2026, 12, 14), QTime(9, 30));
        mailJob = basSqlSendbox::InsertSendbox(c, u"M"_s, u"冬の案内"_s, when, 4, 2, 12, u"0"_s, 1);
        faxJob = basSqlSendbox::InsertSendbox(c, u"F"_s, u"FAX\t案内"_s, when, 1, 0, 13, u"2"_s, 1);
        printJob = basSqlSendbox::InsertSendbox(c, u"P"_s, u"印刷"_s, when, 2, 1, 13, u"0"_s, 0);
        orphanJob = basSqlSendbox::InsertSendbox(c, u"M"_s, u"消えた"_s, when, 0, 0, 99, u"1"_s, 1);
        log(mailJob, 1, u"山田 太郎 "_s, u"taro@example.jp"_s, u"1"_s, u"0"_s, u"12021"_s);
        log(mailJob, 2, u"佐藤 花子 "_s, u"hana@example.jp"_s, u"9"_s, u"0"_s, {});
        log(mailJob, 3, u"鈴木 一郎 "_s, u"ichi@example.jp"_s, u"0"_s, u"0"_s, {});
        log(mailJob, 4, u"田中 次郎 "_s, u"jiro@example.jp"_s, u"1"_s, u"1"_s, u"10060"_s);
        log(faxJob, 1, u"山田 太郎 "_s, u"03-1111-2222"_s, u"0"_s, u"0"_s, u"0"_s);
        log(printJob, 1, u"山田 太郎 "_s, {}, u"1"_s, u"0"_s, {});
        sendingwindows::setRunner([this](const QString& kind, int no) { onRun(kind, no); });
    }
    void TearDown() override {
        sendingwindows::setRunner({});
        MainWindowTest::TearDown();
    }
    virtual QString bookToOpen() { return makeBook(u"send.lmdb"_s); }
    void log(int job, int address, const QString& name, const QString& to, const QString& status,
             const QString& retry, const QString& code) {
        basSqlSendlog::InsertSendlog(*program::AddrConn, job, address, QDateTime(QDate(2026, 12, 14), QTime(9, 30)),
                                     name, to, status, retry, code, 0);
    }
    // What a retry hands to the run: the job's rows still to be sent; the run is played by marking them done.
    virtual void onRun(const QString& kind, int no) {
        QStringList rows;
        db::Recordset toSend;
        basSqlSendlog::OpenSendlogToSend(*program::AddrConn, toSend, no);
        for (; !toSend.eof(); toSend.moveNext()) {
            const QString address = basCommon::GetFieldText(toSend, u"ADDRESS_NO"_s);
            rows << address;
        }
        toSend = db::Recordset();
        for (const QString& address : rows)
            basSqlSendlog::UpdateSendlogStatus(*program::AddrConn, no, address.toInt(), u"0"_s);
        basSqlSendbox::UpdateSendboxErrCount(*program::AddrConn, no);
        runs << u"%1:%2 %3"_s.arg(kind).arg(no).arg(rows.join(u','));
    }
    static QStringList rowTexts(const grid::FlexGrid& g, int row) {
        QStringList texts;
        for (int c = 0; c < g.cols(); ++c) texts << g.model()->index(row, c).data().toString();
        return texts;
    }
    int rowOf(const grid::FlexGrid& g, int job) {
        for (int r = 0; r < g.rows(); ++r)
            if (g.textMatrix(r, 0).toInt() == job) return r;
        return -1;
    }
    void select(frmSendbox& box, const QList<int>& rows) {
        box.jobGrid->clearSelection();
        for (int r : rows) box.jobGrid->selectionModel()->select(box.jobGrid->model()->index(r, 4),
                                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
        box.jobGrid->click(rows.isEmpty() ? -1 : rows.first(), 4);
    }
    // The shown texts of the log of a job, by row.
    QList<QStringList> logOf(int job) {
        QList<QStringList> rows;
        dialogs.onModal([&rows](QDialog* d) {
            auto* g = d->findChild<grid::FlexGrid*>(u"logGrid"_s);
            for (int r = 0; r < g->rows(); ++r) rows << rowTexts(*g, r).mid(1);
            EXPECT_EQ(d->windowTitle(), u"送信結果の表示"_s);
            EXPECT_TRUE(g->colHidden(0));
        });
        frmSendlog().OpenForm(job);
        return rows;
    }
    int mailJob = 0, faxJob = 0, printJob = 0, orphanJob = 0;
    QStringList runs;
};

TEST_F(SendboxTest, ListsEveryJobWithItsTextsAndColours) {
    frmSendbox box;
    grid::FlexGrid& g = *box.jobGrid;
    EXPECT_EQ(box.windowTitle(), u"送信ＢＯＸ"_s);
    ASSERT_EQ(g.rows(), 4);
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(g.colHidden(c));
    const QString date = g.textMatrix(rowOf(g, mailJob), 7);
    EXPECT_FALSE(date.isEmpty());
    struct Case {
        int job;
        QStringList shown;  // columns 4 to 9
        bool red;
    };
    const QList<Case> cases{
        // Its unsent row tells that its run did not end: its rows not done are counted.
        {mailJob, {u"ﾒｰﾙ"_s, u"冬の案内"_s, u"お知らせ"_s, date, u"4"_s, u"3"_s}, true},
        {faxJob, {u"FAX"_s, u"FAX\t案内"_s, u"請求書"_s, date, u"1"_s, u"0"_s}, false},
        {printJob, {u"ﾌﾟﾘﾝﾄ"_s, u"印刷"_s, u"請求書"_s, date, u"2"_s, u"1"_s}, true},
        {orphanJob, {u"ﾒｰﾙ"_s, u"消えた"_s, QString(), date, u"0"_s, u"0"_s}, false},
    };
    for (const Case& k : cases) {
        const int r = rowOf(g, k.job);
        ASSERT_GE(r, 0);
        EXPECT_EQ(rowTexts(g, r).mid(4), k.shown) << k.job;
        for (int c = 0; c < g.cols(); ++c) EXPECT_EQ(g.cellForeColor(r, c) == kRed, k.red) << k.job << ' ' << c;
    }
    EXPECT_EQ(g.textMatrix(rowOf(g, faxJob), 4), u"F"_s);  // the code stays behind the text
    EXPECT_EQ(g.textMatrix(rowOf(g, faxJob), 3), u"2"_s);
    select(box, {0, 2});
    EXPECT_TRUE(box.retryButton->isEnabled());
    EXPECT_TRUE(box.deleteButton->isEnabled());
    select(box, {});
    EXPECT_FALSE(box.retryButton->isEnabled());
}

// The shown columns are wide enough for their captions and the jobs' texts, the send date and time included.
TEST_F(SendboxTest, ColumnsShowTheirCaptionsAndTextsWhole) {
    frmSendbox box;
    grid::FlexGrid& g = *box.jobGrid;
    ASSERT_GE(g.textMatrix(rowOf(g, mailJob), 7).size(), 19) << g.textMatrix(rowOf(g, mailJob), 7).toStdString();
    const QFontMetrics body(g.font());
    const QFontMetrics head(g.horizontalHeader()->font());
    for (int c = 4; c < g.cols(); ++c) {
        const int width = g.horizontalHeader()->sectionSize(c);
        EXPECT_GE(width, head.horizontalAdvance(g.headerText(c))) << c;
        for (int r = 0; r < g.rows(); ++r) {
            const QString shown = g.model()->index(r, c).data().toString();  // the label, not the code behind it
            EXPECT_GE(width, body.horizontalAdvance(shown)) << c << ' ' << r;
        }
    }
}

TEST_F(SendboxTest, RetrySendsOnlyTheFailedAndUnsentRowsOfTheFirstSelectedJob) {
    frmSendbox box;
    select(box, {rowOf(*box.jobGrid, mailJob), rowOf(*box.jobGrid, printJob)});
    box.retryButton->click();
    EXPECT_EQ(runs, QStringList{u"M:%1 1,2"_s.arg(mailJob)});
    // The list is read again: the never-again row is still counted. The log shows the run's results.
    ASSERT_EQ(box.jobGrid->rows(), 4);
    EXPECT_EQ(box.jobGrid->model()->index(rowOf(*box.jobGrid, mailJob), 9).data().toString(), u"1"_s);
    EXPECT_EQ(box.jobGrid->cellForeColor(rowOf(*box.jobGrid, mailJob), 5), kRed);
    const QList<QStringList> rows = logOf(mailJob);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].mid(2, 2), (QStringList{u"OK"_s, u"OK"_s}));
    EXPECT_EQ(rows[1].mid(2, 2), (QStringList{u"OK"_s, u"OK"_s}));
    EXPECT_EQ(rows[3], (QStringList{u"田中 次郎 "_s, u"jiro@example.jp"_s, u"NG"_s, u"NG"_s,
                                    basCommon::SendErrorText(u"10060"_s)}));
    frmSendbox again;
    const int r = rowOf(*again.jobGrid, mailJob);
    EXPECT_EQ(again.jobGrid->textMatrix(r, 9), u"1"_s);
    EXPECT_EQ(again.jobGrid->cellForeColor(r, 5), kRed);
}

// A run killed (or stopped) leaves rows unsent and ERR_COUNT as it was: the list shows the rows not done.
TEST_F(SendboxTest, AJobWhoseRunDidNotEndShowsItsUnsentRowsInRed) {
    const QDateTime when(QDate(2026, 12, 15), QTime(10, 0));
    const struct {
        const char* name;
        int stored;
        QStringList statuses;  // of its log rows
        QString shown;
        bool red;
    } cases[] = {
        {"killed before its first row", 0, {u"9"_s, u"9"_s}, u"2"_s, true},
        {"killed after a failure and a success", 0, {u"0"_s, u"1"_s, u"9"_s, u"9"_s}, u"3"_s, true},
        {"a retry killed after one success", 3, {u"0"_s, u"0"_s, u"9"_s}, u"1"_s, true},
        {"ended, every row done", 0, {u"0"_s, u"0"_s}, u"0"_s, false},
        {"ended with a failure", 1, {u"0"_s, u"1"_s}, u"1"_s, true},
    };
    QMap<int, int> jobs;  // number -> case
    for (int k = 0; k < int(std::size(cases)); ++k) {
        const int job = basSqlSendbox::InsertSendbox(*program::AddrConn, u"M"_s, QString::fromUtf8(cases[k].name), when,
                                                     int(cases[k].statuses.size()), cases[k].stored, 12, u"0"_s, 1);
        for (int row = 0; row < cases[k].statuses.size(); ++row)
            log(job, row + 1, u"宛先"_s, u"to@example.jp"_s, cases[k].statuses[row], u"0"_s, {});
        jobs.insert(job, k);
    }
    frmSendbox box;
    for (auto it = jobs.cbegin(); it != jobs.cend(); ++it) {
        const auto& k = cases[it.value()];
        SCOPED_TRACE(k.name);
        const int r = rowOf(*box.jobGrid, it.key());
        ASSERT_GE(r, 0);
        EXPECT_EQ(box.jobGrid->textMatrix(r, 9), k.shown);
        EXPECT_EQ(box.jobGrid->cellForeColor(r, 5) == kRed, k.red);
        // Only shown: the stored count is the runs' to write.
        EXPECT_EQ(program::AddrConn->scalar(u"SELECT ERR_COUNT FROM SENDBOX WHERE SENDBOX_NO = ?"_s, {it.key()}).toInt(),
                  k.stored);
    }
}

TEST_F(SendboxTest, RetryCallsTheRunOfTheJobsKind) {
    // A fax line set up: without one a fax retry runs nothing.
    fax::setProgramFactory([] { return std::make_unique<fax::testing::FakeFaxProgram>(); });
    const auto noLine = qScopeGuard([] { fax::setProgramFactory({}); });
    frmSendbox box;
    for (int job : {faxJob, printJob, mailJob}) {
        select(box, {rowOf(*box.jobGrid, job)});
        box.retryButton->click();
    }
    ASSERT_EQ(runs.size(), 3);
    EXPECT_TRUE(runs[0].startsWith(u"F:%1 "_s.arg(faxJob)));
    EXPECT_EQ(runs[1], u"P:%1 1"_s.arg(printJob));
    EXPECT_EQ(runs[2], u"M:%1 1,2"_s.arg(mailJob));
}

// The retry run for real, against the capturing SMTP server: account 1 sends there, content 12 merges the
// address's name, and 佐藤's address is one the server refuses at RCPT.
class SendboxRunTest : public SendboxTest {
protected:
    void SetUp() override {
        SendboxTest::SetUp();
        ASSERT_TRUE(smtp.isRunning()) << smtp.startError().toStdString();
        sendingwindows::setRunner({});
        program::BaseConn->execute(u"DELETE FROM ACCOUNT"_s);
        program::BaseConn->execute(
            u"INSERT INTO ACCOUNT (ACCOUNT_NO, P_ACCOUNT_NO, KIND, NAME, SENDER, MAIL_ADDRESS, SMTP_HOST, SMTP_PORT, "
            u"TEXT_SIG) VALUES (1, 0, 'A', '本社', 'ルマロ', 'sales@example.jp', '127.0.0.1', ?, '')"_s,
            {QString::number(smtp.port())});
        db::Connection& c = *program::AddrConn;
        c.execute(u"INSERT INTO CONTENT (CONTENT_NO, TEXT_CONTENT, CREATE_DATE) VALUES (12, '{{姓}} 様', '2026/12/14')"_s);
        const QStringList names{u"山田"_s, u"佐藤"_s, u"鈴木"_s, u"田中"_s};
        for (int no = 1; no <= names.size(); ++no) {
            c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, NAME1) VALUES (?, ?)"_s, {no, names[no - 1]});
            c.execute(u"INSERT INTO ADDRESS_INFO (ADDRESS_NO, MARK, CREATE_DATE) VALUES (?, 0, '2026/12/14')"_s, {no});
        }
        c.execute(u"UPDATE SENDLOG SET TO_ADDRESS = 'fail-rcpt-550@example.jp' WHERE SENDBOX_NO = ? AND ADDRESS_NO = 2"_s,
                  {mailJob});
    }
    void retry(frmSendbox& box) {
        select(box, {rowOf(*box.jobGrid, mailJob)});
        letMailRunEnd(dialogs);
        box.retryButton->click();
    }
    QString errCountShown() {
        frmSendbox again;
        return again.jobGrid->textMatrix(rowOf(*again.jobGrid, mailJob), 9);
    }
    mail::testing::MailPeer smtp{mail::testing::MailPeer::Kind::Smtp};
};

TEST_F(SendboxRunTest, RetrySendsOnlyTheFailedAndUnsentRowsToTheServerAndBothViewsShowTheResults) {
    frmSendbox box;
    retry(box);
    // 山田 (failed) goes out merged; 佐藤 (unsent) is refused; 鈴木 (done) and 田中 (never again) are left.
    const QMap<QString, int> once{{u"taro@example.jp"_s, 1}};
    EXPECT_EQ(receivedCounts(smtp), once);
    EXPECT_TRUE(smtp.message(1).contains(text::toIso2022Jp(u"山田 様"_s)));
    QList<QStringList> rows = logOf(mailJob);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].mid(2), (QStringList{u"OK"_s, u"OK"_s, u"正常終了"_s}));
    EXPECT_EQ(rows[1].mid(1, 2), (QStringList{u"fail-rcpt-550@example.jp"_s, u"NG"_s}));
    EXPECT_FALSE(rows[1].value(4).isEmpty());
    EXPECT_EQ(rows[2].mid(2, 2), (QStringList{u"OK"_s, u"OK"_s}));
    EXPECT_EQ(rows[3].mid(2), (QStringList{u"NG"_s, u"NG"_s, basCommon::SendErrorText(u"10060"_s)}));
    EXPECT_EQ(errCountShown(), u"2"_s);
    EXPECT_EQ(messages.shown().size(), 1);  // the refused recipient

    // Again: only the refused row is tried; nothing more arrives and the views stay as they were.
    retry(box);
    EXPECT_EQ(receivedCounts(smtp), once);
    EXPECT_EQ(logOf(mailJob), rows);
    EXPECT_EQ(errCountShown(), u"2"_s);
}

// A job whose run was cut short, retried until every row is sent: the same list shows it done.
TEST_F(SendboxRunTest, AJobRetriedToSuccessStopsShowingRed) {
    db::Connection& c = *program::AddrConn;
    c.execute(u"UPDATE SENDLOG SET TO_ADDRESS = 'hana@example.jp' WHERE SENDBOX_NO = ? AND ADDRESS_NO = 2"_s, {mailJob});
    c.execute(u"DELETE FROM SENDLOG WHERE SENDBOX_NO = ? AND ADDRESS_NO = 4"_s, {mailJob});
    frmSendbox box;
    const auto shown = [&box, this] {
        const int r = rowOf(*box.jobGrid, mailJob);
        return QStringList{box.jobGrid->textMatrix(r, 9), box.jobGrid->cellForeColor(r, 5) == kRed ? u"red"_s : u""_s};
    };
    EXPECT_EQ(shown(), (QStringList{u"2"_s, u"red"_s}));  // 山田 failed, 佐藤 never sent
    retry(box);
    const QMap<QString, int> sent{{u"taro@example.jp"_s, 1}, {u"hana@example.jp"_s, 1}};
    EXPECT_EQ(receivedCounts(smtp), sent);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'/').toStdString();
    EXPECT_EQ(shown(), (QStringList{u"0"_s, u""_s}));
}

// A print job retried for real: content 13 merges the name, printed on a private CUPS server's PDF queue.
class SendboxPrintRunTest : public SendboxTest {
protected:
    void SetUp() override {
        if (const QString why = print::testing::PrivateCups::missingPart(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        cups = std::make_unique<print::testing::PrivateCups>();
        ASSERT_TRUE(cups->isRunning()) << cups->startError().toStdString();
        ASSERT_TRUE(cups->addQueue(u"lumaro_pdf"_s)) << cups->lastOutput().toStdString();
        SendboxTest::SetUp();
        // After the main window's set-up, which moves the settings to the test's own place.
        QString error;
        ASSERT_TRUE(print::setDefaultPrinter(u"lumaro_pdf"_s, &error)) << error.toStdString();
        sendingwindows::setRunner({});
        db::Connection& c = *program::AddrConn;
        c.execute(u"INSERT INTO CONTENT (CONTENT_NO, TEXT_CONTENT, CREATE_DATE) VALUES (13, '{{姓}} 様', '2026/12/14')"_s);
        c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, NAME1) VALUES (1, '山田')"_s);
        c.execute(u"INSERT INTO ADDRESS_INFO (ADDRESS_NO, MARK, CREATE_DATE) VALUES (1, 0, '2026/12/14')"_s);
    }
    void TearDown() override {
        if (!cups) return;
        SendboxTest::TearDown();
        cups.reset();
    }
    std::unique_ptr<print::testing::PrivateCups> cups;
};

// The retry runs on the book the list shows, not on what the main window holds: it prints without one too.
class SendboxPrintRetryTest : public SendboxPrintRunTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SendboxPrintRetryTest, RetryPrintsTheFailedRowOfAPrintJobAndTheListShowsItDone) {
    frmSendbox box;
    select(box, {rowOf(*box.jobGrid, printJob)});
    frmMain* const main = GetParam() ? program::MainWindow : std::exchange(program::MainWindow, nullptr);
    const auto restore = qScopeGuard([main] { program::MainWindow = main; });
    letPrintRunEnd(dialogs);
    box.retryButton->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'/').toStdString();
    EXPECT_EQ(program::AddrConn->scalar(u"SELECT STATUS FROM SENDLOG WHERE SENDBOX_NO = ?"_s, {printJob}).toString(), u"0"_s);
    EXPECT_EQ(box.jobGrid->textMatrix(rowOf(*box.jobGrid, printJob), 9), u"0"_s);
    ASSERT_TRUE(cups->waitForIdle(u"lumaro_pdf"_s));
    const auto jobs = cups->jobs(u"lumaro_pdf"_s);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0].title, PrintRun::jobTitle(printJob, 1));
    EXPECT_TRUE(print::testing::pdfText(jobs[0].document).contains(u"山田 様"_s));
}

INSTANTIATE_TEST_SUITE_P(MainWindow, SendboxPrintRetryTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Open" : "Gone"; });

// How a book refuses the results of a run: a trigger that refuses every write of the send log, or the small
// disk it lives on, full.
enum class Refusal { Trigger, FullDisk };

class RefusingBook {
public:
    explicit RefusingBook(Refusal how) {
        if (how == Refusal::FullDisk) disk_ = std::make_unique<files::testing::SmallDisk>(8 << 20);
    }
    QString missing() const { return disk_ ? disk_->missing() : QString(); }
    // Where the book made in the test's folder is opened from: there, or the small disk.
    QString place(const QString& made) const {
        if (!disk_) return made;
        const QString there = QDir(disk_->path()).filePath(QFileInfo(made).fileName());
        return QFile::copy(made, there) ? there : QString();
    }
    void refuse(db::Connection& c) const {
        if (disk_) {
            // The log folded and cut to nothing first: a full disk then has no room for the next commit.
            ASSERT_EQ(c.scalar(u"PRAGMA wal_checkpoint(TRUNCATE)"_s).toInt(), 0);
            ASSERT_TRUE(disk_->fill(0));
        } else c.execute(u"CREATE TRIGGER refuse_results BEFORE UPDATE ON SENDLOG BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"_s);
    }
    void release(db::Connection& c) const {
        if (disk_) disk_->empty();
        else c.execute(u"DROP TRIGGER refuse_results"_s);
    }
    // The engine's words for it.
    QString why() const { return disk_ ? u"database or disk is full"_s : u"disk I/O error"_s; }

private:
    std::unique_ptr<files::testing::SmallDisk> disk_;
};

std::string refusalName(const ::testing::TestParamInfo<Refusal>& p) {
    return p.param == Refusal::Trigger ? "Trigger" : "FullDisk";
}

// What the user is told when a run has kept a result, and when a retry leaves its address for it.
const QString kKept =
    u"送信結果を書き込めなかったため、次にこのデータベースを開いたときに書き込みます（書き込むまで、この宛先には再送しません）"_s;
QString waitingText(int count, const QString& why) {
    return u"送信結果 %1 件をデータベースに書き込めないため、保存したままにしています。その宛先には、書き込めるまで再送しません"
           u"（書き込めるようになると、次にこのデータベースを開くか再送するときに書き込みます）\n"_s.arg(count) +
           why;
}

// Fixture's book refuses the results of a run, as the parameter says.
template <class Fixture>
class RefusingBookTest : public Fixture, public ::testing::WithParamInterface<Refusal> {
protected:
    void SetUp() override {
        refusing = std::make_unique<RefusingBook>(GetParam());
        if (const QString why = refusing->missing(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
        Fixture::SetUp();
        if (this->IsSkipped()) return;
        ASSERT_TRUE(this->bookOpen());
        jobRows(*program::AddrConn);
    }
    QString bookToOpen() override { return refusing->place(this->makeBook(u"send.lmdb"_s)); }
    // The job's rows to send again.
    virtual void jobRows(db::Connection& c) = 0;
    std::unique_ptr<RefusingBook> refusing;
};

// A mail job whose book does not take its results: 山田 (failed) and 佐藤 (unsent) to send again.
class SendboxKeptMailTest : public RefusingBookTest<SendboxRunTest> {
protected:
    void jobRows(db::Connection& c) override {
        c.execute(u"UPDATE SENDLOG SET TO_ADDRESS = 'hana@example.jp' WHERE SENDBOX_NO = ? AND ADDRESS_NO = 2"_s, {mailJob});
        c.execute(u"DELETE FROM SENDLOG WHERE SENDBOX_NO = ? AND ADDRESS_NO = 4"_s, {mailJob});
    }
    QString status(int address) {
        return program::AddrConn
            ->scalar(u"SELECT STATUS FROM SENDLOG WHERE SENDBOX_NO = ? AND ADDRESS_NO = ?"_s, {mailJob, address})
            .toString();
    }
};

// Each 再送 while the book refuses sends one address and keeps its result; the address whose result waits
// is never sent again (told why), and once the book takes the results nothing goes again.
TEST_P(SendboxKeptMailTest, AnAddressWhoseResultWaitsForTheBookGetsOneMessage) {
    db::Connection& c = *program::AddrConn;
    frmSendbox box;
    refusing->refuse(c);
    retry(box);
    EXPECT_EQ(messages.texts(), QStringList{kKept});
    const QMap<QString, int> taro{{u"taro@example.jp"_s, 1}};
    EXPECT_EQ(receivedCounts(smtp), taro);

    retry(box);
    const QMap<QString, int> both{{u"taro@example.jp"_s, 1}, {u"hana@example.jp"_s, 1}};
    EXPECT_EQ(receivedCounts(smtp), both);
    EXPECT_EQ(messages.texts(), (QStringList{kKept, waitingText(1, refusing->why()), kKept}));
    EXPECT_EQ(status(1), u"1"_s);
    EXPECT_EQ(status(2), u"9"_s);

    refusing->release(c);
    retry(box);
    EXPECT_EQ(receivedCounts(smtp), both);
    EXPECT_EQ(messages.texts().size(), 3) << messages.texts().join(u'/').toStdString();
    EXPECT_EQ(status(1), u"0"_s);
    EXPECT_EQ(status(2), u"0"_s);
    EXPECT_EQ(errCountShown(), u"0"_s);
    EXPECT_FALSE(QFile::exists(pendingresults::PendingResultsPath()));
}

INSTANTIATE_TEST_SUITE_P(Book, SendboxKeptMailTest, ::testing::Values(Refusal::Trigger, Refusal::FullDisk), refusalName);

// A print job whose book does not take its results: 山田 (failed) and 佐藤 (unprinted) to print again.
class SendboxKeptPrintTest : public RefusingBookTest<SendboxPrintRunTest> {
protected:
    void jobRows(db::Connection& c) override {
        c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, NAME1) VALUES (2, '佐藤')"_s);
        c.execute(u"INSERT INTO ADDRESS_INFO (ADDRESS_NO, MARK, CREATE_DATE) VALUES (2, 0, '2026/12/14')"_s);
        log(printJob, 2, u"佐藤 花子 "_s, {}, u"9"_s, u"0"_s, {});
    }
    void retry(frmSendbox& box) {
        select(box, {rowOf(*box.jobGrid, printJob)});
        letPrintRunEnd(dialogs);
        box.retryButton->click();
    }
    QStringList printedTitles() {
        EXPECT_TRUE(cups->waitForIdle(u"lumaro_pdf"_s));
        QStringList titles;
        for (const auto& job : cups->jobs(u"lumaro_pdf"_s)) titles << job.title;
        return titles;
    }
};

TEST_P(SendboxKeptPrintTest, AnAddressWhoseResultWaitsForTheBookIsPrintedOnce) {
    db::Connection& c = *program::AddrConn;
    frmSendbox box;
    refusing->refuse(c);
    retry(box);
    retry(box);
    const QStringList once{PrintRun::jobTitle(printJob, 1), PrintRun::jobTitle(printJob, 2)};
    EXPECT_EQ(printedTitles(), once);
    EXPECT_EQ(messages.texts(), (QStringList{kKept, waitingText(1, refusing->why()), kKept}));

    refusing->release(c);
    retry(box);
    EXPECT_EQ(printedTitles(), once);
    EXPECT_EQ(messages.texts().size(), 3) << messages.texts().join(u'/').toStdString();
    EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM SENDLOG WHERE SENDBOX_NO = ? AND STATUS = '0'"_s, {printJob}).toInt(), 2);
    EXPECT_EQ(box.jobGrid->textMatrix(rowOf(*box.jobGrid, printJob), 9), u"0"_s);
}

INSTANTIATE_TEST_SUITE_P(Book, SendboxKeptPrintTest, ::testing::Values(Refusal::Trigger, Refusal::FullDisk), refusalName);

// Kept results the book does not take when it is opened: the user is told they wait and why; opened once it
// takes them, they are written and nothing is said.
TEST_F(SendboxTest, OpeningABookThatDoesNotTakeItsKeptResultsSaysTheyWaitAndWhy) {
    const QString path = program::AddrConn->dataSource();
    ASSERT_TRUE(pendingresults::Keep(path, mailJob, 2, u"0"_s, u"0"_s));
    program::AddrConn->execute(
        u"CREATE TRIGGER refuse_results BEFORE UPDATE ON SENDLOG BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"_s);
    const auto statusOf2 = [this] {
        return program::AddrConn->scalar(u"SELECT STATUS FROM SENDLOG WHERE SENDBOX_NO = ? AND ADDRESS_NO = 2"_s, {mailJob})
            .toString();
    };
    window->mnuFileCloseDatabase_Click();
    window->OpenDatabase(path);
    ASSERT_TRUE(bookOpen());
    EXPECT_EQ(messages.texts(), QStringList{waitingText(1, u"disk I/O error"_s)});
    EXPECT_EQ(statusOf2(), u"9"_s);

    program::AddrConn->execute(u"DROP TRIGGER refuse_results"_s);
    window->mnuFileCloseDatabase_Click();
    window->OpenDatabase(path);
    ASSERT_TRUE(bookOpen());
    EXPECT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(statusOf2(), u"0"_s);
    EXPECT_FALSE(QFile::exists(pendingresults::PendingResultsPath()));
}

TEST_F(SendboxTest, DeleteRemovesTheSelectedJobsWithoutAskingAndKeepsTheirLogs) {
    frmSendbox box;
    select(box, {rowOf(*box.jobGrid, mailJob), rowOf(*box.jobGrid, faxJob), rowOf(*box.jobGrid, orphanJob)});
    box.deleteButton->click();
    EXPECT_TRUE(messages.texts().isEmpty());
    ASSERT_EQ(box.jobGrid->rows(), 1);
    EXPECT_EQ(box.jobGrid->textMatrix(0, 0).toInt(), printJob);
    EXPECT_EQ(box.jobGrid->cellForeColor(0, 0), kRed);
    db::Connection& c = *program::AddrConn;
    EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM SENDBOX"_s).toInt(), 1);
    EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM SENDLOG WHERE SENDBOX_NO = ?"_s, {mailJob}).toInt(), 4);
    // Nothing selected: nothing deleted, the list read again.
    select(box, {});
    box.deleteButton->click();
    EXPECT_EQ(box.jobGrid->rows(), 1);
}

TEST_F(SendboxTest, TheLogShowsTheTextsOfEveryStatusAndDetailCode) {
    const QList<QStringList> rows = logOf(mailJob);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], (QStringList{u"山田 太郎 "_s, u"taro@example.jp"_s, u"NG"_s, u"OK"_s,
                                    u"メールアドレスの指定が正しくありません"_s}));
    EXPECT_EQ(rows[1], (QStringList{u"佐藤 花子 "_s, u"hana@example.jp"_s, u"未実行"_s, u"OK"_s, QString()}));
    EXPECT_EQ(rows[2].mid(2), (QStringList{u"OK"_s, u"OK"_s, QString()}));
    EXPECT_EQ(logOf(faxJob).value(0), (QStringList{u"山田 太郎 "_s, u"03-1111-2222"_s, u"OK"_s, u"OK"_s, u"正常終了"_s}));
    EXPECT_EQ(logOf(printJob).value(0).value(1), QString());
    EXPECT_TRUE(logOf(orphanJob).isEmpty());
}

TEST_F(SendboxTest, DetailCodesBelowTenThousandAreSendResultsAboveMailErrors) {
    struct Case {
        QString code, text;
    };
    const QList<Case> cases{
        {QString(), QString()},
        {u"0"_s, u"正常終了"_s},
        {u"9999"_s, basCommon::SendStatusText(u"9999"_s)},
        {u"10000"_s, basCommon::SendErrorText(u"10000"_s)},
        {u"12021"_s, u"メールアドレスの指定が正しくありません"_s},
        {u"77"_s, basCommon::SendStatusText(u"77"_s)},
        {u"abc"_s, QString()},
    };
    for (const Case& k : cases) EXPECT_EQ(frmSendlog::DetailText(k.code), k.text) << k.code.toStdString();
    for (int code = 0; code < 100; ++code)
        EXPECT_EQ(frmSendlog::DetailText(QString::number(code)), basCommon::SendStatusText(QString::number(code)));
    for (int code = 10042; code <= 12022; ++code)
        EXPECT_EQ(frmSendlog::DetailText(QString::number(code)), basCommon::SendErrorText(QString::number(code)));
}

TEST_F(SendboxTest, TheLogCommandOpensTheFirstSelectedJobAndThePreviewStatementIsTheJobsAddresses) {
    EXPECT_EQ(frmSendbox::PreviewSql(42),
              u"SELECT * FROM ADDRESS WHERE ADDRESS_NO IN ( SELECT ADDRESS_NO FROM SENDLOG WHERE SENDBOX_NO = 42 )"_s);
    frmSendbox box;
    select(box, {rowOf(*box.jobGrid, faxJob), rowOf(*box.jobGrid, mailJob)});
    QString shownJob;
    dialogs.onModal([&shownJob](QDialog* d) {
        shownJob = d->findChild<grid::FlexGrid*>(u"logGrid"_s)->textMatrix(0, 0);
    });
    box.logButton->click();
    const int first = std::min(rowOf(*box.jobGrid, faxJob), rowOf(*box.jobGrid, mailJob));
    EXPECT_EQ(shownJob, box.jobGrid->textMatrix(first, 0));
}

TEST_F(SendboxTest, ItOpensWithTheFirstJobChosenForTheLog) {
    frmSendbox box;
    EXPECT_EQ(box.jobGrid->selectedRows(), QList<int>{0});
    EXPECT_TRUE(box.retryButton->isEnabled());
    EXPECT_TRUE(box.deleteButton->isEnabled());
    bool shown = false;
    dialogs.onModal([&shown](QDialog* d) { shown = d->windowTitle() == u"送信結果の表示"_s; });
    box.logButton->click();
    EXPECT_TRUE(shown);
}

// The box has no OK and names no default: Enter on opening, after a click on a job or in the list
// starts no retry and deletes nothing. Its buttons still take Enter once the user moves to one.
TEST_F(SendboxTest, EnterPressesNoButtonOfTheBox) {
    frmSendbox box;
    box.show();
    box.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    const auto enter = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); };
    enter();
    const int mailRow = rowOf(*box.jobGrid, mailJob);
    const QRect cell = box.jobGrid->visualRect(box.jobGrid->model()->index(mailRow, 5));
    QTest::mouseClick(box.jobGrid->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(box.jobGrid->selectedRows(), QList<int>{mailRow});
    enter();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(runs.isEmpty()) << runs.join(u' ').toStdString();
    EXPECT_EQ(box.jobGrid->rows(), 4);
    EXPECT_TRUE(box.isVisible());
    for (const QPushButton* b : box.findChildren<QPushButton*>()) EXPECT_FALSE(b->isDefault()) << b->objectName().toStdString();

    box.retryButton->setFocus(Qt::TabFocusReason);
    enter();
    EXPECT_EQ(runs, QStringList{u"M:%1 1,2"_s.arg(mailJob)});
}

TEST_F(SendboxTest, TheMainWindowCommandOpensTheSendBox) {
    bool shown = false;
    dialogs.onModal([&shown](QDialog* d) {
        shown = d->objectName() == u"frmSendbox"_s &&
                d->findChild<grid::FlexGrid*>(u"jobGrid"_s)->rows() == 4;
    });
    window->menuItem(u"mnuSendBox"_s)->trigger();
    EXPECT_TRUE(shown);
}

}  // namespace

namespace {

TEST_F(SendboxTest, ThePreviewShowsTheAddressesOfTheFirstSelectedJob) {
    db::Connection& c = *program::AddrConn;
    for (int no : {1, 2, 3, 4, 5})
        c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, NAME1) VALUES (?, ?)"_s, {no, u"名前%1"_s.arg(no)});
    frmSendbox box;
    select(box, {rowOf(*box.jobGrid, mailJob), rowOf(*box.jobGrid, faxJob)});
    const int first = std::min(rowOf(*box.jobGrid, mailJob), rowOf(*box.jobGrid, faxJob));
    const int expected = box.jobGrid->textMatrix(first, 0).toInt() == mailJob ? 4 : 1;
    int shown = -1;
    dialogs.onModal([&shown](QDialog* d) {
        if (auto* g = d->findChild<grid::FlexGrid*>(u"addressGrid"_s)) shown = g->rows();
    });
    box.previewButton->click();
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(messages.texts().isEmpty());
}

}  // namespace
