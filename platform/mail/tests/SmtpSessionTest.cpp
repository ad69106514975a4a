#include "platform/mail/SmtpSession.h"
#include "platform/mail/tests/SessionFixture.h"

#include <QElapsedTimer>

#include <chrono>
#include <thread>

using namespace mail;
using namespace mail::testing;
using namespace Qt::StringLiterals;

namespace {

const QString kHost = u"127.0.0.1"_s;

// The subject carries n so each stored message can be matched to its send. The line starting with
// a dot and the line with ESC bytes must come back unchanged, even though a lone dot ends the data
// in SMTP.
QByteArray plainMessage(int n) {
    return "From: sender@example.jp\r\nTo: to@example.jp\r\nSubject: test " + QByteArray::number(n)
           + "\r\n\r\nline one\r\n.line that starts with a dot\r\n\x1b$B$3$s$K$A$O\x1b(B\r\n";
}

class SmtpSessionTest : public ::testing::Test {
protected:
    void connect(MailPeer& peer) {
        ASSERT_PEER(peer);
        session.setReplyTimeout(3000);
        ASSERT_NO_THROW(session.connect(kHost, peer.port()));
    }

    SmtpSession session;
};

}  // namespace

TEST_F(SmtpSessionTest, SendsMessagesByteExactOverOneConnection) {
    MailPeer peer(MailPeer::Kind::Smtp);
    connect(peer);
    // Two recipients per message and three sends over one connection. The single connect and
    // single quit event logged by the peer show that close sends QUIT.
    for (int n = 1; n <= 3; ++n)
        ASSERT_NO_THROW(session.send(plainMessage(n), u"sender@example.jp"_s,
                                     {u"to@example.jp"_s, u"cc@example.jp"_s}));
    session.close();

    for (int n = 1; n <= 3; ++n) EXPECT_EQ(peer.message(n), plainMessage(n)) << n;
    const QList<QJsonObject> messages = eventsNamed(peer, u"event"_s, u"message"_s);
    ASSERT_EQ(messages.size(), 3);
    for (const QJsonObject& m : messages) {
        EXPECT_EQ(m.value(u"conn"_s).toInt(), 1);
        EXPECT_EQ(m.value(u"sender"_s).toString(), u"sender@example.jp"_s);
        EXPECT_EQ(m.value(u"recipients"_s).toArray().size(), 2);
    }
    EXPECT_EQ(eventsNamed(peer, u"event"_s, u"connect"_s).size(), 1);
    EXPECT_EQ(eventsNamed(peer, u"event"_s, u"quit"_s).size(), 1);  // closed with QUIT
}

// Each refusal carries its number; the session stays usable and the next message goes through.
TEST_F(SmtpSessionTest, RefusedMessagesCarryTheirNumberAndTheSessionGoesOn) {
    MailPeer peer(MailPeer::Kind::Smtp);
    connect(peer);
    // Each case's local part selects a scripted refusal. For example, fail-rcpt-550 must surface
    // as 12021, the number the session also gives an envelope address it refuses itself, while
    // fail-mail-451 gives 12016. After every refusal a good message goes through, so sent reaches
    // 7. The peer's seventh stored message being that last good one shows refused messages are not
    // stored.
    const struct {
        const char* sender;
        const char* recipient;
        int number;
    } cases[] = {
        {"fail-mail-550@example.jp", "to@example.jp", 12019},
        {"fail-mail-451@example.jp", "to@example.jp", 12016},
        {"sender@example.jp", "fail-rcpt-550@example.jp", 12021},
        {"sender@example.jp", "fail-rcpt-450@example.jp", 12019},
        {"sender@example.jp", "fail-data-554@example.jp", 12019},
        {"sender@example.jp", "fail-eod-552@example.jp", 12019},
        {"sender@example.jp", "fail-eod-451@example.jp", 12016},
    };
    int sent = 0;
    for (const auto& c : cases) {
        const Error e = failureOf([&] {
            session.send(plainMessage(0), QString::fromLatin1(c.sender), {QString::fromLatin1(c.recipient)});
        });
        EXPECT_EQ(e.number(), c.number) << c.sender << " " << c.recipient;
        EXPECT_FALSE(e.connectionLost()) << c.recipient;
        EXPECT_TRUE(e.description().contains(u"Scripted fault"_s)) << e.description().toStdString();
        ASSERT_NO_THROW(session.send(plainMessage(++sent), u"sender@example.jp"_s, {u"to@example.jp"_s}));
    }
    EXPECT_EQ(peer.message(sent), plainMessage(sent));
}

TEST_F(SmtpSessionTest, ADroppedConnectionIsLostUntilReconnected) {
    MailPeer peer(MailPeer::Kind::Smtp);
    connect(peer);
    // Either number is accepted, but both must count as a lost connection. Without reconnect, the
    // next send then fails at once with 10057.
    const Error dropped = failureOf([&] {
        session.send(plainMessage(1), u"sender@example.jp"_s, {u"drop-data@example.jp"_s});
    });
    EXPECT_TRUE(dropped.number() == 10057 || dropped.number() == 10054) << dropped.number();
    EXPECT_TRUE(dropped.connectionLost());

    const Error notConnected = failureOf([&] {
        session.send(plainMessage(1), u"sender@example.jp"_s, {u"to@example.jp"_s});
    });
    EXPECT_EQ(notConnected.number(), 10057);

    ASSERT_NO_THROW(session.reconnect());
    ASSERT_NO_THROW(session.send(plainMessage(2), u"sender@example.jp"_s, {u"to@example.jp"_s}));
    // After reconnect, the good message lands on connection 2 and is the peer's first stored
    // message, so the dropped one was never stored.
    EXPECT_EQ(peer.message(1), plainMessage(2));
    const QList<QJsonObject> messages = eventsNamed(peer, u"event"_s, u"message"_s);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].value(u"conn"_s).toInt(), 2);
}

TEST_F(SmtpSessionTest, AServerThatStopsAnsweringTimesOut) {
    MailPeer peer(MailPeer::Kind::Smtp);
    connect(peer);
    // With 3000 ms again, the 4500 ms bound leaves room for one time-out but not two.
    session.setReplyTimeout(3000);
    QElapsedTimer clock;
    clock.start();
    const Error e = failureOf([&] {
        session.send(plainMessage(1), u"sender@example.jp"_s, {u"hang-data@example.jp"_s});
    });
    EXPECT_EQ(e.number(), 10060);
    EXPECT_TRUE(e.connectionLost());
    // One time-out, not a second one for the QUIT to a server that no longer answers.
    EXPECT_LT(clock.elapsed(), 4500);
    ASSERT_NO_THROW(session.reconnect());
    EXPECT_NO_THROW(session.send(plainMessage(2), u"sender@example.jp"_s, {u"to@example.jp"_s}));
}

// A reply that comes after the wait has stopped polling and sleeps (the peer answers each RCPT 200 ms late)
// is taken as it comes, not when the sleep ends (a second later).
TEST_F(SmtpSessionTest, ALateReplyWakesTheWaitAtOnce) {
    MailPeer peer(MailPeer::Kind::Smtp);
    connect(peer);
    QElapsedTimer clock;
    clock.start();
    // Worked bound: three sends with one 200 ms late RCPT each need about 0.6 s if the reply wakes
    // the wait, but over 3 s if each waited out a one-second sleep. The 2500 ms limit tells the
    // two apart.
    for (int n = 1; n <= 3; ++n)
        ASSERT_NO_THROW(session.send(plainMessage(n), u"sender@example.jp"_s, {u"slow-rcpt@example.jp"_s}));
    EXPECT_LT(clock.elapsed(), 2500);
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(peer.message(n), plainMessage(n)) << n;
}

// The run's stop: abort() from another thread ends a stalled message long before the reply time-out;
// a new connection sends again.
TEST_F(SmtpSessionTest, AbortEndsAStalledExchangeAtOnce) {
    MailPeer peer(MailPeer::Kind::Smtp);
    connect(peer);
    session.setReplyTimeout(10000);
    QElapsedTimer clock;
    clock.start();
    // The stopper sleeps 300 ms, then calls abort while send is blocked on the hung data step.
    // With a 10000 ms time-out, finishing under 3000 ms shows abort ended the wait. The thread is
    // joined before the checks so it is done with the session.
    std::thread stopper([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        session.abort();
    });
    const Error e = failureOf([&] {
        session.send(plainMessage(1), u"sender@example.jp"_s, {u"hang-data@example.jp"_s});
    });
    stopper.join();
    EXPECT_EQ(e.number(), 11103);
    EXPECT_TRUE(e.connectionLost());
    EXPECT_LT(clock.elapsed(), 3000);
    ASSERT_NO_THROW(session.reconnect());
    EXPECT_NO_THROW(session.send(plainMessage(2), u"sender@example.jp"_s, {u"to@example.jp"_s}));
}

// A server that takes a few messages per connection: the run reconnects and goes on.
TEST_F(SmtpSessionTest, AMessageLimitPerConnectionIsMetByReconnecting) {
    // The peer takes two messages per connection. Connection 1 takes messages 1 and 2. Message 3
    // is refused with 12016 and a lost connection, and reconnect opens connection 2 for 3 and 4.
    // Message 5 then opens connection 3, hence the odd-n check and the table below.
    MailPeer peer(MailPeer::Kind::Smtp, {u"--limit"_s, u"2"_s});
    connect(peer);
    for (int n = 1; n <= 5; ++n) {
        try {
            session.send(plainMessage(n), u"sender@example.jp"_s, {u"to@example.jp"_s});
        } catch (const Error& e) {
            EXPECT_EQ(n % 2, 1) << n;
            EXPECT_EQ(e.number(), 12016);
            ASSERT_TRUE(e.connectionLost());
            session.reconnect();
            session.send(plainMessage(n), u"sender@example.jp"_s, {u"to@example.jp"_s});
        }
    }
    const QList<QJsonObject> messages = eventsNamed(peer, u"event"_s, u"message"_s);
    ASSERT_EQ(messages.size(), 5);
    const int connections[] = {1, 1, 2, 2, 3};
    for (int n = 0; n < 5; ++n) {
        EXPECT_EQ(messages[n].value(u"conn"_s).toInt(), connections[n]) << n;
        EXPECT_EQ(peer.message(n + 1), plainMessage(n + 1));
    }
}

TEST_F(SmtpSessionTest, ARefusedConnectionIs10061) {
    // A refused connect must also leave the session unconnected, so a later send fails at once
    // with NotConnected.
    const Error e = failureOf([&] { session.connect(kHost, closedPort()); });
    EXPECT_EQ(e.number(), 10061);
    EXPECT_TRUE(e.connectionLost());
    EXPECT_TRUE(isUnconnected(session));
}

// Nothing but a host reaches the URL, and nothing but an address reaches MAIL FROM / RCPT TO.
TEST_F(SmtpSessionTest, HostsThatAreNoHostNeverConnect) {
    // Each value is more than a bare host: empty, a path, a user part, a space, a port, a query, a
    // control character or one unbalanced bracket. All must give 11001.
    for (const QString& host : {u""_s, u"mail.example.jp/evil"_s, u"user@mail.example.jp"_s, u"a b"_s,
                               u"127.0.0.1:25"_s, u"host?x"_s, u"mail\x01host"_s,
                               u"[::1"_s, u"::1]"_s}) {
        const Error e = failureOf([&] { session.connect(host, 25); });
        EXPECT_EQ(e.number(), 11001) << host.toStdString();
    }
}

TEST_F(SmtpSessionTest, EnvelopeAddressesThatCouldAddCommandsAreRefused) {
    MailPeer peer(MailPeer::Kind::Smtp);
    connect(peer);
    // The session adds the angle brackets itself, as the trace's MAIL FROM line shows. A value
    // with brackets, a line break, a space, no @ or nothing at all is refused with 12021 while the
    // connection stays up. The null QString sender is accepted, and its message is the only one
    // the peer stores.
    const struct {
        QString sender;
        QString recipient;
    } cases[] = {
        {u"sender@example.jp"_s, u"to@example.jp>\r\nRCPT TO:<other@example.jp"_s},
        {u"sender@example.jp"_s, u"to@example.jp\nDATA"_s},
        {u"sender@example.jp"_s, u"<to@example.jp>"_s},
        {u"sender@example.jp"_s, u""_s},
        {u"sender@example.jp"_s, u"no-at-sign"_s},
        {u"sender@example.jp"_s, u"a b@example.jp"_s},
        {u"sender@example.jp\r\nRSET"_s, u"to@example.jp"_s},
    };
    for (const auto& c : cases) {
        const Error e = failureOf([&] { session.send(plainMessage(1), c.sender, {c.recipient}); });
        EXPECT_EQ(e.number(), 12021) << c.recipient.toStdString();
        EXPECT_FALSE(e.connectionLost());
    }
    EXPECT_NO_THROW(session.send(plainMessage(1), QString(), {u"to@example.jp"_s}));  // null sender <>
    session.close();
    const QList<QJsonObject> messages = eventsNamed(peer, u"event"_s, u"message"_s);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].value(u"recipients"_s).toArray().size(), 1);
}

TEST_F(SmtpSessionTest, CloseIsHarmlessWhenNotConnected) {
    // Closing a session that never connected, twice over, must not throw and leaves it
    // unconnected.
    session.close();
    session.close();
    const Error e = failureOf([&] { session.send(plainMessage(1), u"s@example.jp"_s, {u"t@example.jp"_s}); });
    EXPECT_EQ(e.number(), 10057);
}
