// An HTML mail run against the same bytes as a plain text content: a job of N addresses (default 30) whose
// content is a 500 KB newsletter (tables, inline styles, a conditional comment with VML, 12 local pictures,
// keywords in its text and in a link), run by MailRun itself without a window into postfix's smtp-sink on
// 127.0.0.1; the baseline is the same job with those bytes as its text content. Both sides are set up and
// timed alike: the content is written and folded into the book before the run's connections open, a round of
// each side runs untimed first, rounds alternate which side goes first, and on both a 5 ms timer measures how
// long the event loop (the run window's) goes unserved. The median ratio html/plain counts.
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
#include <optional>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kContentBytes = 500 * 1024;
constexpr double kGoalRatio = 1.5;
constexpr qint64 kGoalGapMs = 100;
constexpr int kPictures = 12;
constexpr int kWarmUpMails = 3;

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

// The job's content, written on a connection of its own: its close folds the log into the book and waits, so
// the fold of the content's half megabyte falls in neither side's timing. On the run's connection it would be
// folded a second after that connection opened, inside whichever side was still running then.
void setContent(const MailRunJob& job, const QString& text, const QString& html) {
    db::Connection writer(job.book());
    writer.execute(u"UPDATE CONTENT SET TEXT_CONTENT = ?, HTML_CONTENT = ? WHERE CONTENT_NO = 1"_s,
                   {text.isEmpty() ? QVariant() : QVariant(text), html.isEmpty() ? QVariant() : QVariant(html)});
}

// The job run by MailRun in this process, its window's event loop served as the window serves it.
Side run(const MailRunJob& job, const QString& text, const QString& html) {
    Side side;
    setContent(job, text, html);
    db::Connection book(job.book());
    db::Connection base(job.base());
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

    // Each round on two fresh jobs, built outside the timings; round 0 is untimed, so that what the process
    // does once (loading libraries and converters, its first connection) falls on neither side.
    const auto round = [&](int number, int mails) -> std::optional<std::pair<Side, Side>> {
        const MailRunJob htmlJob(mails, port), plainJob(mails, port);
        Side html, plain;
        for (int k = 0; k < 2; ++k) {
            if ((number + k) % 2 == 1)
                html = run(htmlJob, {}, content);
            else
                plain = run(plainJob, content, {});
        }
        if (html.sent == mails && plain.sent == mails) return std::pair{html, plain};
        std::fprintf(stderr, "round %d failed: html %d of %d sent (%s), plain %d sent (%s)\n", number, html.sent, mails,
                     qPrintable(html.messages.join(u'/')), plain.sent, qPrintable(plain.messages.join(u'/')));
        return std::nullopt;
    };
    if (!round(0, kWarmUpMails)) return 1;
    std::vector<double> ratios;
    qint64 htmlGap = 0;
    qint64 plainGap = 0;
    for (int number = 1; number <= rounds; ++number) {
        const auto sides = round(number, n);
        if (!sides) return 1;
        const auto& [html, plain] = *sides;
        std::printf("  round %d: html %.1f ms a mail, plain %.1f ms a mail, ratio %.2f; window unserved at most "
                    "%lld ms (html), %lld ms (plain)\n",
                    number, html.seconds * 1000 / n, plain.seconds * 1000 / n, html.seconds / plain.seconds,
                    static_cast<long long>(html.longestGapMs), static_cast<long long>(plain.longestGapMs));
        std::fflush(stdout);
        ratios.push_back(html.seconds / plain.seconds);
        htmlGap = std::max(htmlGap, html.longestGapMs);
        plainGap = std::max(plainGap, plain.longestGapMs);
    }
    sink.stop();
    const double ratio = benchstats::median(ratios);
    std::printf("median ratio html/plain: %.2f (goal at most %.1f: %s)\n", ratio, kGoalRatio,
                ratio <= kGoalRatio ? "met" : "NOT met");
    std::printf("longest the window went unserved while HTML mails were made: %lld ms (goal at most %lld ms: %s); "
                "while text mails were: %lld ms\n",
                static_cast<long long>(htmlGap), static_cast<long long>(kGoalGapMs),
                htmlGap <= kGoalGapMs ? "met" : "NOT met", static_cast<long long>(plainGap));
    return 0;
}
