#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

#include "lm_dispatch/tests/MailRunFixture.h"
#include "lm_dispatch/tests/ParsedMail.h"
#include "platform/forms/Timers.h"

namespace {

// The run window's event loop watched from its show until it closes: the longest it went without a turn, and
// 中止 pressed once it is due. dueAt, asked at each turn with the window and the ms since its show, says when
// (in ms from the show) once that is known. A press due while the window is frozen is taken when it turns
// again, as a real click waits in the queue.
class WindowWatch {
  public:
    using DueAt = std::function<std::optional<qint64>(frmExecutingMail*, qint64 sinceShowMs)>;
    explicit WindowWatch(DueAt dueAt = {}) : dueAt_(std::move(dueAt)) {}

    void start(frmExecutingMail* w) {
        sinceShow_.start();
        sinceTick_.start();
        tick_.setInterval(10);
        QObject::connect(&tick_, &QTimer::timeout, [this, w] {
            longestGapMs_ = std::max(longestGapMs_, sinceTick_.restart());
            if (dueAt_ && !due_) {
                due_ = dueAt_(w, sinceShow_.elapsed());
                if (due_ && sinceShow_.elapsed() >= *due_)
                    w->stopButton->click();
                else
                    due_.reset();
            }
        });
        tick_.start();
    }
    qint64 longestGapMs() const { return longestGapMs_; }
    bool pressed() const { return due_.has_value(); }
    // From when 中止 was due to now.
    qint64 sincePressMs() const { return sinceShow_.elapsed() - due_.value_or(0); }

  private:
    DueAt dueAt_;
    QTimer tick_;
    QElapsedTimer sinceShow_;
    QElapsedTimer sinceTick_;
    std::optional<qint64> due_;
    qint64 longestGapMs_ = 0;
};

// A gap only a freeze makes: the window's turns come every 10 ms, and a message is made between two.
constexpr qint64 kFreezeMs = 1000;

class MailRunServedTest : public MailRunFixture {
  public:
    int runWatched(WindowWatch& watch) {
        const int job = runJob([&watch](frmExecutingMail* w) { watch.start(w); });
        std::printf("longest the run's window went unserved: %lld ms\n",
                    static_cast<long long>(watch.longestGapMs()));
        return job;
    }
    QString sentHtml(const QString& recipient) {
        const QJsonObject msg = parsedMail(receivedMessage(smtp, recipient), dir.filePath(u"sent.eml"_s));
        return msg[u"leaves"_s].toArray().last().toObject()[u"text"_s].toString();
    }
};

}  // namespace

// A content holding a long run of "{{" before a distant "}}" (an unknown keyword of 100 KB) is sent as
// written, its other keywords merged; finding where its keywords stand does not hold the window, and 中止 is
// taken at once.
TEST_F(MailRunServedTest, ALongRunOfOpeningBracesHoldsNeitherTheWindowNorTheStop) {
    const QString run = u"{{"_s.repeated(50'000) + u"</p><p>}}"_s;
    content(QVariant(), QString(u"<p>{{姓}}様</p><p>"_s + run + u"</p>"_s));
    constexpr int kAddresses = 300;
    for (int no = 1; no <= kAddresses; ++no)
        addAddress(no, u"姓%1"_s.arg(no), u"名"_s, u"a%1@example.jp"_s.arg(no), false);
    // Pressed 0.3 s into the run.
    WindowWatch watch([](frmExecutingMail* w, qint64) -> std::optional<qint64> {
        return forms::scaledDelay(w->runTimer->interval()) + 300;
    });
    const int job = runWatched(watch);
    ASSERT_TRUE(watch.pressed());
    EXPECT_LT(watch.sincePressMs(), 2000);
    EXPECT_LT(watch.longestGapMs(), kFreezeMs);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'/').toStdString();
    // Stopped after the row in progress: what went out is recorded sent, the rest waits for a retry.
    const QStringList sent = received();
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_LT(sent.size(), kAddresses);
    for (int no = 1; no <= kAddresses; ++no)
        EXPECT_EQ(status(job, no), sent.contains(u"a%1@example.jp"_s.arg(no)) ? u"0/0"_s : u"9/"_s) << no;
    const QString html = sentHtml(sent.first());
    EXPECT_TRUE(html.contains(u"<p>姓1様</p><p>"_s + run + u"</p>"_s)) << html.left(200).toStdString();
}

// A content naming its picture 60,000 times in one style is rewritten for each address while the window is
// served: every address gets the picture once, by its cid:, and no path.
TEST_F(MailRunServedTest, AStyleNamingItsPictureManyTimesIsRewrittenWhileTheWindowIsServed) {
    // A short path: the many URLs, not their length, make the work.
    const QTemporaryDir shortDir(QDir::temp().filePath(u"lXXXXXX"_s));
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString logo = shortDir.filePath(u"p.png"_s);
    ASSERT_TRUE(image.save(logo, "PNG"));
    content(QVariant(), QString(u"<p>{{姓}}様</p><div style=\""_s +
                                u"background:url(%1);"_s.arg(logo).repeated(60'000) + u"\">x</div>"_s));
    for (int no = 1; no <= 2; ++no)
        addAddress(no, u"姓%1"_s.arg(no), u"名"_s, u"a%1@example.jp"_s.arg(no), false);
    WindowWatch watch;
    const int job = runWatched(watch);
    EXPECT_LT(watch.longestGapMs(), kFreezeMs);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'/').toStdString();
    ASSERT_EQ(received().size(), 2);
    for (int no = 1; no <= 2; ++no) {
        EXPECT_EQ(status(job, no), u"0/0"_s);
        const QByteArray sent = receivedMessage(smtp, u"a%1@example.jp"_s.arg(no));
        EXPECT_FALSE(sent.contains(QDir(shortDir.path()).dirName().toUtf8())) << no;
        EXPECT_EQ(sent.count("Content-ID:"), 1) << no;
    }
}

// An address whose value, in a srcdoc, makes that document seconds of the parser's work (a <b> before its
// long text, after thousands of open elements) is read within the bound while the window is served: the run
// ends at that address with the page's refusal, the addresses before it sent.
TEST_F(MailRunServedTest, ADocumentAnAddressMakesHeavyIsReadWhileTheWindowIsServed) {
    content(QVariant(), QString(u"<p>{{姓}}様</p><iframe srcdoc=\"<p>"_s + u"<div>"_s.repeated(5000) +
                                u"{{姓}}"_s + u"x"_s.repeated(1'000'000) + u"\"></iframe>"_s));
    addAddress(1, u"山田"_s, u"名"_s, u"a1@example.jp"_s, false);
    addAddress(2, u"<b>"_s, u"名"_s, u"a2@example.jp"_s, false);
    addAddress(3, u"鈴木"_s, u"名"_s, u"a3@example.jp"_s, false);
    WindowWatch watch;
    const int job = runWatched(watch);
    EXPECT_LT(watch.longestGapMs(), kFreezeMs);
    EXPECT_EQ(messages.texts(), QStringList{u"HTMLの画像を送れないため、送信を中止しました。\nHTMLが複雑すぎ"
                                            u"るため読み取れません（入れ子が深すぎるか"
                                            u"大きすぎます。読み取りに 1.5 秒以上かかります）"_s});
    EXPECT_EQ(received(), QStringList{u"a1@example.jp"_s});
    EXPECT_EQ(status(job, 1), u"0/0"_s);
    EXPECT_EQ(status(job, 2), u"9/"_s);
    EXPECT_EQ(status(job, 3), u"9/"_s);
}

// 中止 while such a document is read calls the reading off at once: nothing is said or sent, and the row
// waits for a retry.
TEST_F(MailRunServedTest, AStopWhileAnAddresssDocumentIsReadIsTakenAtOnce) {
    content(QVariant(), QString(u"<iframe srcdoc=\"<p>"_s + u"<div>"_s.repeated(5000) + u"{{姓}}"_s +
                                u"x"_s.repeated(1'000'000) + u"\"></iframe>"_s));
    addAddress(1, u"<b>"_s, u"名"_s, u"a1@example.jp"_s, false);
    // Pressed 0.2 s after the window says it connects: the address is being read by then.
    std::optional<qint64> connecting;
    WindowWatch watch([&connecting](frmExecutingMail* w, qint64 sinceShow) -> std::optional<qint64> {
        if (!connecting && w->messageLabel->text().endsWith(u"へ接続しています"_s)) connecting = sinceShow;
        if (!connecting) return std::nullopt;
        return *connecting + 200;
    });
    const int job = runWatched(watch);
    ASSERT_TRUE(watch.pressed());
    EXPECT_LT(watch.sincePressMs(), 1000);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'/').toStdString();
    EXPECT_TRUE(received().isEmpty());
    EXPECT_EQ(status(job, 1), u"9/"_s);
}
