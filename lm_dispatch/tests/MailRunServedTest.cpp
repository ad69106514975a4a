#include <QElapsedTimer>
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
