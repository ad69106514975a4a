// Mail run throughput: a job of N addresses (default 10,000) with a 2 KB merged text, run without a window
// by MailRun (lm_mailrun_child) into postfix's smtp-sink on 127.0.0.1, beside libcurl sending the same
// number of prebuilt messages of the same size over one connection to the same sink.
#include "lm_dispatch/testing/MailRunJob.h"
#include "platform/db/Connection.h"

#include <curl/curl.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include <unistd.h>

namespace {

constexpr int kTextBytes = 2048;
constexpr double kGoalRatio = 0.5;
constexpr int kWalGoalMb = 20;

int freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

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

// Seconds for libcurl to send n messages over one connection; negative on a failure.
double baseline(int port, int n) {
    QByteArray message = "From: sales@example.jp\r\nTo: a1@example.jp\r\nSubject: test\r\nMIME-Version: 1.0\r\n"
                         "Content-Type: text/plain; charset=\"iso-2022-jp\"\r\n\r\n";
    while (message.size() < kTextBytes + 300) message += "This line is the same for every address of the job.\r\n";
    CURL* c = curl_easy_init();
    const QByteArray url = "smtp://127.0.0.1:" + QByteArray::number(port);
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, "<sales@example.jp>");
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readBody);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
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
    }
    const double seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
    curl_easy_cleanup(c);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int n = args.size() > 1 ? args[1].toInt() : 10000;
    curl_global_init(CURL_GLOBAL_DEFAULT);

    const int port = freePort();
    QProcess sink;
    QStringList sinkArgs{QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("256")};
    if (::geteuid() == 0) sinkArgs = QStringList{QStringLiteral("-u"), QStringLiteral("nobody")} + sinkArgs;  // it refuses to stay root
    sink.start(QStringLiteral("/usr/sbin/smtp-sink"), sinkArgs);
    if (!sink.waitForStarted(5000)) {
        std::fprintf(stderr, "smtp-sink: %s\n", qPrintable(sink.errorString()));
        return 2;
    }
    for (int i = 0; i < 50; ++i) {  // until it listens
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
        if (probe.waitForConnected(100)) break;
        QThread::msleep(100);
    }

    MailRunJob job(n, port, kTextBytes);
    const QString wal = db::Connection(job.book()).dataSource() + QStringLiteral("-wal");
    // The book's write-ahead log, sampled while the run goes: it must not grow with the job.
    std::atomic<bool> running{true};
    qint64 peakWal = 0;
    std::thread sampler([&] {
        while (running) {
            peakWal = std::max(peakWal, QFileInfo(wal).size());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    QElapsedTimer t;
    t.start();
    QString error;
    const bool ran = job.runChild(std::nullopt, &error);
    const double runSeconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
    running = false;
    sampler.join();
    int sent = 0;
    for (const QString& s : job.statuses()) sent += s == QStringLiteral("0");
    const double baseSeconds = baseline(port, n);

    sink.kill();
    sink.waitForFinished(5000);
    if (!ran || sent != n || baseSeconds < 0) {
        std::fprintf(stderr, "run failed (%s), %d of %d rows sent\n", qPrintable(error), sent, n);
        return 1;
    }
    const double runRate = n / runSeconds;
    const double baseRate = n / baseSeconds;
    std::printf("mail run: %d mails in %.2f s, %.0f mails/s (process start and job load included)\n", n, runSeconds, runRate);
    std::printf("libcurl:  %d mails in %.2f s, %.0f mails/s\n", n, baseSeconds, baseRate);
    std::printf("book -wal peak during the run: %.1f MB (goal under %d MB)\n", static_cast<double>(peakWal) / 1e6,
                kWalGoalMb);
    std::printf("ratio run/baseline: %.2f (goal at least %.1f)\n", runRate / baseRate, kGoalRatio);
    return 0;
}
