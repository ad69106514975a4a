// An HTML mail run against the same bytes as a plain text content: a job of N addresses (default 30) whose
// content is a 500 KB newsletter (tables, inline styles, a conditional comment with VML, 12 local pictures,
// keywords in its text and in a link), run by MailRun itself without a window into postfix's smtp-sink on
// 127.0.0.1; the baseline is the same job with those bytes as its text content. Rounds alternate which side
// goes first; the median ratio html/plain counts. While the HTML side runs, a 5 ms timer measures how long
// the event loop (the run window's) goes unserved.
#include "bench/Median.h"
#include "bench/SmtpSink.h"
#include "bench/TimeLimit.h"
#include "lm_dispatch/MailRun.h"
#include "lm_dispatch/testing/MailRunJob.h"
#include "platform/db/Connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kContentBytes = 500 * 1024;
constexpr double kGoalRatio = 1.5;
constexpr qint64 kGoalGapMs = 100;
constexpr int kPictures = 12;

// A newsletter as mail tools write them: nested tables with inline styles, a background for Outlook in VML,
// pictures by local path (each written twice), the address's name in the text and its mail address in a link.
QString newsletter(const QStringList& pictures) {
    QString html = u"<!DOCTYPE html>\r\n<html><head><meta charset=\"shift_jis\"><title>ご案内</title>\r\n"
                   u"<style>td{font-family:sans-serif;color:#333}.btn{background:#06c;color:#fff}</style></head>\r\n"
                   u"<body><table width=\"600\" align=\"center\" cellpadding=\"0\" cellspacing=\"0\">\r\n"
                   u"<tr><td background=\""_s + pictures.first() +
                   u"\"><!--[if gte mso 9]><v:rect style=\"width:600px;height:200px\"><v:fill type=\"tile\" src=\""_s +
                   pictures.first() + u"\"/></v:rect><![endif]--><p>{{姓}} 様</p></td></tr>\r\n"_s;
    int k = 0;
    while (html.size() < kContentBytes - 200) {
        const QString& picture = pictures.at(k % pictures.size());
        html += u"<tr><td style=\"padding:12px 24px;border-bottom:1px solid #ddd\"><img src=\""_s + picture +
                u"\" width=\"120\" alt=\"商品\"><h2 style=\"font-size:18px\">新製品のお知らせ 第"_s + QString::number(k) +
                u"号</h2>\r\n<p>いつもご愛顧いただきありがとうございます。このたび弊社では新しい製品を発売いたしました。"
                u"詳しくは下記のページをご覧ください。ご不明な点がございましたら、お気軽にお問い合わせください。</p>\r\n"
                u"<p><a class=\"btn\" href=\"https://example.jp/c?to={{メール1}}&amp;n="_s + QString::number(k) +
                u"\">詳しく見る</a></p></td></tr>\r\n"_s;
        ++k;
    }
    return html + u"</table></body></html>\r\n"_s;
}

struct Side {
    double seconds = -1;
    qint64 longestGapMs = 0;
    int sent = 0;
    QStringList messages;
};

// The job run by MailRun in this process, its window's event loop served as the window serves it.
Side run(const MailRunJob& job, const QString& text, const QString& html) {
    Side side;
    db::Connection book(job.book());
    db::Connection base(job.base());
    book.execute(u"UPDATE CONTENT SET TEXT_CONTENT = ?, HTML_CONTENT = ? WHERE CONTENT_NO = 1"_s,
                 {text.isEmpty() ? QVariant() : QVariant(text), html.isEmpty() ? QVariant() : QVariant(html)});
    QElapsedTimer sinceTick;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (sinceTick.isValid()) side.longestGapMs = std::max(side.longestGapMs, sinceTick.elapsed());
        sinceTick.start();
    });
    MailRun::Callbacks callbacks;
    callbacks.message = [&](const QString& t) { side.messages << t; };
    callbacks.serve = [](int maxMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, std::max(maxMs, 0));
    };
    // The gap counts from the first row: reading the job and connecting are the same on both sides.
    callbacks.progress = [&](int counted, int, const QString&) {
        if (counted == 1) {
            tick.start();
            sinceTick.start();
        }
    };
    MailRun mailRun(book, base, job.job(), callbacks);
    QElapsedTimer t;
    t.start();
    mailRun.load();
    mailRun.run();
    side.seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
    tick.stop();
    for (const QString& s : job.statuses()) side.sent += s == u"0"_s;
    return side;
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 30;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    if (n < 1 || rounds < 1) return 2;
    // A mail of either side has taken 0.15 s; five times that, and the jobs' preparation.
    benchlimit::start("lm_bench_html_mail", 120 + rounds * 2 * n);
    QCoreApplication app(argc, argv);

    benchsink::SmtpSink sink;
    if (!sink.start()) return 2;
    const int port = sink.port();

    QTemporaryDir dir;
    QStringList pictures;
    for (int i = 0; i < kPictures; ++i) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 30, 200, 200));
        pictures << dir.filePath(u"picture%1.png"_s.arg(i));
        image.save(pictures.last(), "PNG");
    }
    const QString content = newsletter(pictures);
    std::printf("%d mails a side, %d rounds; content %lld characters, %d pictures\n", n, rounds,
                static_cast<long long>(content.size()), kPictures);

    std::vector<double> ratios;
    qint64 longestGap = 0;
    bool failed = false;
    for (int round = 0; round < rounds && !failed; ++round) {
        const MailRunJob htmlJob(n, port), plainJob(n, port);  // built outside the timings
        Side html, plain;
        for (int k = 0; k < 2; ++k) {
            if ((round + k) % 2 == 0)
                html = run(htmlJob, {}, content);
            else
                plain = run(plainJob, content, {});
        }
        if (html.sent != n || plain.sent != n) {
            std::fprintf(stderr, "round %d failed: html %d of %d sent (%s), plain %d sent (%s)\n", round + 1, html.sent, n,
                         qPrintable(html.messages.join(u'/')), plain.sent, qPrintable(plain.messages.join(u'/')));
            failed = true;
            break;
        }
        std::printf("  round %d: html %.1f ms a mail, plain %.1f ms a mail, ratio %.2f; window unserved at most %lld ms\n",
                    round + 1, html.seconds * 1000 / n, plain.seconds * 1000 / n, html.seconds / plain.seconds,
                    static_cast<long long>(html.longestGapMs));
        std::fflush(stdout);
        ratios.push_back(html.seconds / plain.seconds);
        longestGap = std::max(longestGap, html.longestGapMs);
    }
    sink.stop();
    if (failed) return 1;
    const double ratio = benchstats::median(ratios);
    std::printf("median ratio html/plain: %.2f (goal at most %.1f: %s)\n", ratio, kGoalRatio,
                ratio <= kGoalRatio ? "met" : "NOT met");
    std::printf("longest the window went unserved while HTML mails were made: %lld ms (goal at most %lld ms: %s)\n",
                static_cast<long long>(longestGap), static_cast<long long>(kGoalGapMs),
                longestGap <= kGoalGapMs ? "met" : "NOT met");
    return 0;
}
