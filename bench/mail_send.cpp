// Mail run throughput: a job of N addresses (default 10,000) with a 2 KB merged text, run without a window
// by MailRun (lm_mailrun_child) into postfix's smtp-sink on 127.0.0.1, beside two baselines sending to the
// same sink: libcurl with the same number of prebuilt messages of the same size over one connection, each
// recorded sent in a book of its own as the run records it (one synced commit a mail), and
// a plain Python script (python_mail_baseline.py) doing the job from the book. The three take turns over
// several rounds, the senders pinned to the same CPUs and the sink to one of its own; the median ratios count.
#include "bench/Median.h"
#include "bench/RawSqlite.h"
#include "bench/SmtpSink.h"
#include "bench/TimeLimit.h"
#include "lm_dispatch/testing/MailRunJob.h"
#include "platform/db/ConnectionString.h"

#include <curl/curl.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include <sched.h>

namespace {

constexpr int kTextBytes = 2048;
constexpr double kGoalCurl = 0.5;
constexpr double kGoalPython = 3.0;
// One sender's turn in a round: 50 ms a mail (a loaded machine has seen the python sender at 80 mails/s),
// at least 120 s.
int senderLimitMs(int n) { return std::max(120000, n * 50); }
constexpr int kWalGoalMb = 20;

struct Body {
    const QByteArray* bytes;
    qsizetype at = 0;
};

size_t readBody(char* out, size_t size, size_t count, void* data) {
    auto* body = static_cast<Body*>(data);
    const size_t n = std::min(size * count, static_cast<size_t>(body->bytes->size() - body->at));
    std::memcpy(out, body->bytes->constData() + body->at, n);
    body->at += static_cast<qsizetype>(n);
    return n;
}

// Seconds for libcurl to send n messages over one connection, each recorded sent in the job's book before
// the next leaves (raw SQLite at the program's durability); negative on a failure.
double baseline(int port, int n, const MailRunJob& job) {
    const rawsqlite::DbHandle book = rawsqlite::open(db::ConnectionString::parse(job.book()).dataSource());
    const rawsqlite::Stmt record = rawsqlite::prepare(
        book.get(), QStringLiteral("UPDATE SENDLOG SET STATUS = '0' WHERE SENDBOX_NO = ? AND ADDRESS_NO = ?"));
    sqlite3_bind_int(record.get(), 1, job.job());
    QByteArray message = "From: sales@example.jp\r\nTo: a1@example.jp\r\nSubject: test\r\nMIME-Version: 1.0\r\n"
                         "Content-Type: text/plain; charset=\"iso-2022-jp\"\r\n\r\n";
    while (message.size() < kTextBytes + 300) message += "This line is the same for every address of the job.\r\n";
    CURL* c = curl_easy_init();
    const QByteArray url = "smtp://127.0.0.1:" + QByteArray::number(port);
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, "<sales@example.jp>");
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readBody);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 30L);
    QElapsedTimer t;
    t.start();
    for (int i = 1; i <= n; ++i) {
        const QByteArray to = "<a" + QByteArray::number(i) + "@example.jp>";
        curl_slist* rcpt = curl_slist_append(nullptr, to.constData());
        Body body{&message};
        curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
        curl_easy_setopt(c, CURLOPT_READDATA, &body);
        const CURLcode rc = curl_easy_perform(c);
        curl_slist_free_all(rcpt);
        if (rc != CURLE_OK) {
            std::fprintf(stderr, "libcurl: %s\n", curl_easy_strerror(rc));
            curl_easy_cleanup(c);
            return -1;
        }
        sqlite3_bind_int(record.get(), 2, i);
        rawsqlite::step(book.get(), record.get());
    }
    const double seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
    curl_easy_cleanup(c);
    return seconds;
}

// Seconds for the Python script to send the job from its book; negative on a failure.
double python(const MailRunJob& job, int port, int n) {
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer t;
    t.start();
    script.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(LM_PYTHON_MAIL_BASELINE), db::ConnectionString::parse(job.book()).dataSource(),
                  QString::number(job.job()), QString::number(port), QStringLiteral("sales@example.jp")});
    if (!script.waitForFinished(senderLimitMs(n))) {
        std::fprintf(stderr, "python: %s\n", qPrintable(script.errorString()));
        script.kill();
        script.waitForFinished(5000);
        return -1;
    }
    const double seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
    return script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0 ? seconds : -1;
}

int sentRows(const MailRunJob& job) {
    int sent = 0;
    for (const QString& s : job.statuses()) sent += s == QStringLiteral("0");
    return sent;
}

// The CPUs this process may use: the last one for the sink, the two before it for the senders. Given only
// two, every sender has both (beside the sink): the run's session thread would otherwise share one CPU with
// the run while the one-threaded baselines lose nothing.
bool pinnedSets(cpu_set_t* senders, cpu_set_t* sink, QString* shown) {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
    std::vector<size_t> cpus;
    for (size_t c = 0; c < static_cast<size_t>(CPU_SETSIZE); ++c)
        if (CPU_ISSET(c, &allowed)) cpus.push_back(c);
    if (cpus.size() < 2) return false;
    CPU_ZERO(senders);
    CPU_ZERO(sink);
    CPU_SET(cpus.back(), sink);
    const size_t first = cpus.size() >= 3 ? cpus.size() - 3 : 0;
    const size_t end = cpus.size() >= 3 ? cpus.size() - 1 : cpus.size();
    for (size_t i = first; i < end; ++i) {
        CPU_SET(cpus[i], senders);
        *shown += (shown->isEmpty() ? QString() : QStringLiteral(",")) + QString::number(cpus[i]);
    }
    *shown += QStringLiteral(" (sink on %1)").arg(cpus.back());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    if (n < 1 || rounds < 1) return 2;
    // Every sender's every turn at its limit, and the jobs' preparation.
    benchlimit::start("lm_bench_mail_send", 300 + 3 * rounds * senderLimitMs(n) / 1000);
    QCoreApplication app(argc, argv);
    curl_global_init(CURL_GLOBAL_DEFAULT);

    benchsink::SmtpSink sink;
    if (!sink.start()) return 2;
    const int port = sink.port();

    // Pinned: where the scheduler puts a sender beside the sink, its rate swings several-fold.
    cpu_set_t senders, sinkCpu;
    QString cpus;
    if (!pinnedSets(&senders, &sinkCpu, &cpus) || sched_setaffinity(static_cast<pid_t>(sink.processId()), sizeof sinkCpu, &sinkCpu) != 0 ||
        sched_setaffinity(0, sizeof senders, &senders) != 0)
        cpus = QStringLiteral("not pinned (fewer than two CPUs, or refused)");
    std::printf("%d mails per sender, %d rounds; senders on CPUs %s\n", n, rounds, qPrintable(cpus));

    std::vector<double> toCurl, toPython;
    qint64 peakWal = 0;
    bool failed = false;
    for (int round = 0; round < rounds && !failed; ++round) {
        // built outside the timings
        MailRunJob run(n, port, kTextBytes), script(n, port, kTextBytes), curlBook(n, port, kTextBytes);
        double runSeconds = -1, curlSeconds = -1, pythonSeconds = -1;
        QString error;
        const auto sendRun = [&] {
            // The book's write-ahead log, sampled while the run goes: it must not grow with the job.
            const QString wal = db::ConnectionString::parse(run.book()).dataSource() + QStringLiteral("-wal");
            std::atomic<bool> running{true};
            std::thread sampler([&] {
                while (running) {
                    peakWal = std::max(peakWal, QFileInfo(wal).size());
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            });
            QElapsedTimer t;
            t.start();
            if (run.runChild(senderLimitMs(n), &error)) runSeconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
            running = false;
            sampler.join();
        };
        const auto sendCurl = [&] { curlSeconds = baseline(port, n, curlBook); };
        const auto sendPython = [&] { pythonSeconds = python(script, port, n); };
        const std::function<void()> order[] = {sendRun, sendCurl, sendPython};
        for (int k = 0; k < 3; ++k) order[(round + k) % 3]();  // each goes first in turn
        const int runSent = sentRows(run), pythonSent = sentRows(script), curlSent = sentRows(curlBook);
        if (runSeconds < 0 || curlSeconds < 0 || pythonSeconds < 0 || runSent != n || pythonSent != n || curlSent != n) {
            std::fprintf(stderr, "round %d failed: run %s, %d of %d rows sent; libcurl %s, %d rows recorded; python %d rows sent\n",
                         round + 1, qPrintable(error), runSent, n, curlSeconds < 0 ? "failed" : "ok", curlSent, pythonSent);
            failed = true;
            break;
        }
        std::printf("  round %d: run %.0f mails/s (%.2f s), libcurl %.0f mails/s, python %.0f mails/s\n", round + 1,
                    n / runSeconds, runSeconds, n / curlSeconds, n / pythonSeconds);
        std::fflush(stdout);
        toCurl.push_back(curlSeconds / runSeconds);
        toPython.push_back(pythonSeconds / runSeconds);
    }
    sink.stop();
    if (failed) return 1;
    const double curl = benchstats::median(toCurl), py = benchstats::median(toPython);
    std::printf("(the run's time includes its process start and job load, the script's its interpreter start)\n");
    std::printf("median ratio run/libcurl: %.2f (goal at least %.1f: %s)\n", curl, kGoalCurl, curl >= kGoalCurl ? "met" : "NOT met");
    std::printf("median ratio run/python:  %.2f (goal at least %.1f: %s)\n", py, kGoalPython, py >= kGoalPython ? "met" : "NOT met");
    std::printf("book -wal peak during the runs: %.1f MB (goal under %d MB)\n", static_cast<double>(peakWal) / 1e6, kWalGoalMb);
    return 0;
}
