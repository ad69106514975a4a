// Preparing a mail job for every address of a book of N addresses (default 100,000): Mail.exec with its
// preparation window (offscreen, its 3000 ms wait set to 0), beside the sqlite3 C API writing the same
// rows (the counter, the SENDBOX row, one SENDLOG row per address) in one transaction on a copy of the book.
#include "addressbook/basCommon.h"
#include "bench/BenchBook.h"
#include "bench/RawSqlite.h"
#include "bench/TimeLimit.h"
#include "lm_dispatch/SendingWindows.h"
#include "lm_dispatch/lm_dispatch.h"
#include "platform/forms/MessageBox.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

using benchbook::timed;

constexpr int kRounds = 3;
constexpr double kGoalRatio = 2.0;
constexpr double kGoalSeconds = 3.0;  // for any size up to 1,000,000 addresses

const QString kFrom = u"FROM ADDRESS_INFO I LEFT JOIN ADDRESS A ON A.ADDRESS_NO = I.ADDRESS_NO "_s;

// The moment as the book stores a date and time, "yyyy/MM/dd HH:mm:ss".
void now(char (&out)[20]) {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    std::strftime(out, sizeof out, "%Y/%m/%d %H:%M:%S", &local);
}

void bindText(sqlite3_stmt* s, int at, const char* text) { sqlite3_bind_text(s, at, text, -1, SQLITE_TRANSIENT); }

// The job the program writes, statement by statement.
void rawJob(sqlite3* d) {
    {
        // The targets of all addresses: their ADDRESS_INFO rows (ADDRESS_NO is ADDRESS's key).
        const rawsqlite::Stmt count = rawsqlite::prepare(d, u"SELECT COUNT(*) FROM ADDRESS_INFO"_s);
        if (sqlite3_step(count.get()) != SQLITE_ROW) rawsqlite::engineFail(d, "count");
    }
    rawsqlite::exec(d, "BEGIN IMMEDIATE");
    rawsqlite::exec(d, "UPDATE SEQNO SET SENDBOX = SENDBOX+1 WHERE SEQNO_ID='00000000'");
    int job = 0;
    {
        const rawsqlite::Stmt seq = rawsqlite::prepare(d, u"SELECT SENDBOX FROM SEQNO WHERE SEQNO_ID='00000000'"_s);
        if (sqlite3_step(seq.get()) != SQLITE_ROW) rawsqlite::engineFail(d, "seqno");
        job = sqlite3_column_int(seq.get(), 0);
    }
    char date[20];
    now(date);
    const rawsqlite::Stmt box = rawsqlite::prepare(
        d, u"INSERT INTO SENDBOX (SENDBOX_NO,CONTENT_TYPE,SUBJECT,SEND_DATE,ALL_COUNT,ERR_COUNT,CONTENT_NO,USE_CONTENT,"
           u"ACCOUNT_NO) VALUES (?,'M','ご案内',?,0,0,1,'0',1)"_s);
    sqlite3_bind_int(box.get(), 1, job);
    bindText(box.get(), 2, date);
    rawsqlite::step(d, box.get());
    // The log rows made by the engine from the selection, as the plainest statement makes them.
    const rawsqlite::Stmt log = rawsqlite::prepare(
        d, u"INSERT INTO SENDLOG (SENDBOX_NO,ADDRESS_NO,SEND_DATE,TO_NAME,TO_ADDRESS,STATUS,RETRYABLE,DETAIL_CODE,"
           u"FAX_REQUESTNO) SELECT ?, A.ADDRESS_NO, ?, COALESCE(A.NAME || ' ', ''), COALESCE(A.MAIL1, ''), '9', '0', '', 0 "_s +
               kFrom + u"WHERE A.ADDRESS_NO IS NOT NULL"_s);
    sqlite3_bind_int(log.get(), 1, job);
    bindText(log.get(), 2, date);
    rawsqlite::step(d, log.get());
    rawsqlite::exec(d, "COMMIT");
}

int logRows(sqlite3* d) {
    const rawsqlite::Stmt s = rawsqlite::prepare(d, u"SELECT COUNT(*) FROM SENDLOG"_s);
    if (sqlite3_step(s.get()) != SQLITE_ROW) rawsqlite::engineFail(d, "count");
    return sqlite3_column_int(s.get(), 0);
}

// The log rows of the program's book that the raw copy holds alike (number, name, address, status …).
int sameRows(sqlite3* program) {
    const rawsqlite::Stmt s = rawsqlite::prepare(
        program, u"SELECT COUNT(*) FROM SENDLOG P JOIN R.SENDLOG Q ON Q.ADDRESS_NO = P.ADDRESS_NO WHERE "
                 u"P.TO_NAME IS Q.TO_NAME AND P.TO_ADDRESS IS Q.TO_ADDRESS AND P.STATUS IS Q.STATUS AND "
                 u"P.RETRYABLE IS Q.RETRYABLE AND P.DETAIL_CODE IS Q.DETAIL_CODE AND "
                 u"P.FAX_REQUESTNO IS Q.FAX_REQUESTNO"_s);
    if (sqlite3_step(s.get()) != SQLITE_ROW) rawsqlite::engineFail(program, "compare");
    return sqlite3_column_int(s.get(), 0);
}

}  // namespace

int main(int argc, char** argv) {
    benchlimit::start("lm_bench_send_prepare", 600);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LUMARO_TIMER_SCALE", "0");  // the preparation's 3000 ms wait is not what is measured
    QApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    if (count < 1) return 2;
    try {
        QTemporaryDir dir;
        qputenv("LUMARO_HOME", dir.filePath(u"home"_s).toLocal8Bit());
        std::printf("building a book of %d addresses...\n", count);
        const QString path = benchbook::makeBook(dir, count);
        const QString rawPath = dir.filePath(u"raw.lmdb"_s);
        if (!QFile::copy(path, rawPath)) return 3;
        const rawsqlite::DbHandle raw = rawsqlite::open(rawPath);
        const rawsqlite::DbHandle check = rawsqlite::open(path);
        {
            const rawsqlite::Stmt attach = rawsqlite::prepare(check.get(), u"ATTACH ? AS R"_s);
            bindText(attach.get(), 1, QFile::encodeName(rawPath).constData());
            rawsqlite::step(check.get(), attach.get());
        }

        // The job is prepared, not sent: no sending window, and a box (a failure) is answered, not waited on.
        sendingwindows::setRunner([](const QString&, int) {});
        const forms::ScriptedMessages boxes;

        Connect connect;
        connect.SetConnectionString(basCommon::MakeConnectString(path));
        connect.SetBaseConnectionString(basCommon::MakeConnectString(path));  // not read by the preparation
        if (!connect.OpenDb()) return 4;

        double program = std::numeric_limits<double>::infinity(), rawBest = program;
        for (int round = 1; round <= kRounds; ++round) {
            // Each round writes the same rows into an empty log, alternating which goes first.
            rawsqlite::exec(check.get(), "DELETE FROM SENDLOG");
            rawsqlite::exec(raw.get(), "DELETE FROM SENDLOG");
            bool made = false;
            double p = 0, r = 0;
            const auto runProgram = [&] { p = timed([&] { made = Mail().exec(1, 1, 0, u"ご案内"_s, u"0"_s, 0, u"MAIL1"_s); }); };
            const auto runRaw = [&] { r = timed([&] { rawJob(raw.get()); }); };
            if (round % 2 == 1) {
                runProgram();
                runRaw();
            } else {
                runRaw();
                runProgram();
            }
            if (!boxes.shown().isEmpty()) {
                std::printf("round %d: the preparation showed: %s\n", round, qPrintable(boxes.texts().join(u" / "_s)));
                return 1;
            }
            if (!made || logRows(check.get()) != count || logRows(raw.get()) != count) {
                std::printf("round %d: wrong rows (program %d, raw %d)\n", round, logRows(check.get()), logRows(raw.get()));
                return 1;
            }
            if (const int same = sameRows(check.get()); same != count) {
                std::printf("round %d: only %d of the program's rows are the raw side's\n", round, same);
                return 1;
            }
            std::printf("  round %d: program %.3f s, raw %.3f s\n", round, p, r);
            std::fflush(stdout);
            program = std::min(program, p);
            rawBest = std::min(rawBest, r);
        }
        connect.CloseDb();
        const double ratio = program / rawBest;
        std::printf("mail job for %d addresses, best of %d rounds\n", count, kRounds);
        std::printf("program (Mail.exec):  %.3f s\n", program);
        std::printf("raw (sqlite3 C API):  %.3f s\n", rawBest);
        std::printf("ratio program/raw:    %.2f  (goal <= %.1f: %s)\n", ratio, kGoalRatio, ratio <= kGoalRatio ? "met" : "NOT met");
        std::printf("time:                 %.3f s  (goal < %.1f s: %s)\n", program, kGoalSeconds,
                    program < kGoalSeconds ? "met" : "NOT met");
        if (ratio > kGoalRatio || program >= kGoalSeconds) {
            std::printf("GOAL MISSED\n");
            return 5;
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lm_bench_send_prepare: %s\n", e.what());
        return 1;
    }
}
