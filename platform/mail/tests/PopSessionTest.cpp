/*
 * Exercises PopSession against a scripted POP3 MailPeer on 127.0.0.1. The cases are a login and
 * logout pair, a wrong password followed by a right one on the same object, a peer that stops
 * answering, and a port where nothing listens. Each failure is read back as the number of the
 * thrown Error.
 */
#include "platform/mail/PopSession.h"
#include "platform/mail/tests/SessionFixture.h"

#include <QElapsedTimer>

using namespace mail;
using namespace mail::testing;
using namespace Qt::StringLiterals;

namespace {

const QString kHost = u"127.0.0.1"_s;

}  // namespace

TEST(PopSession, LogsInAndOut) {
    MailPeer peer(MailPeer::Kind::Pop3, {u"--user"_s, u"taro"_s, u"--password"_s, u"p@ss word"_s});
    ASSERT_PEER(peer);
    PopSession pop;
    ASSERT_NO_THROW(pop.login(kHost, u"taro"_s, u"p@ss word"_s, peer.port()));
    EXPECT_TRUE(pop.isLoggedIn());
    pop.logout();
    EXPECT_FALSE(pop.isLoggedIn());
    // Only the first connection's commands are read; QUIT coming last shows that logout sends it
    // after the login.
    const QStringList commands = commandsOf(peer, 1);
    EXPECT_TRUE(commands.contains(u"USER"_s));
    EXPECT_TRUE(commands.contains(u"PASS"_s));
    EXPECT_EQ(commands.last(), u"QUIT"_s);
}

TEST(PopSession, AWrongPasswordIs12012) {
    MailPeer peer(MailPeer::Kind::Pop3, {u"--user"_s, u"taro"_s, u"--password"_s, u"right"_s});
    ASSERT_PEER(peer);
    PopSession pop;
    const Error e = failureOf([&] { pop.login(kHost, u"taro"_s, u"wrong"_s, peer.port()); });
    EXPECT_EQ(e.number(), 12012);
    // The refusal must not quote the password that was tried.
    EXPECT_FALSE(e.description().contains(u"wrong"_s));
    EXPECT_FALSE(pop.isLoggedIn());
    // The same session logs in once the password is right.
    EXPECT_NO_THROW(pop.login(kHost, u"taro"_s, u"right"_s, peer.port()));
}

TEST(PopSession, AServerThatStopsAnsweringTimesOut) {
    MailPeer peer(MailPeer::Kind::Pop3, {u"--hang"_s});
    ASSERT_PEER(peer);
    PopSession pop;
    // With a 1000 ms reply time-out, the hung peer must fail the login with 10060 well under 5
    // seconds rather than holding the caller.
    pop.setReplyTimeout(1000);
    QElapsedTimer clock;
    clock.start();
    const Error e = failureOf([&] { pop.login(kHost, u"user"_s, u"secret"_s, peer.port()); });
    EXPECT_EQ(e.number(), 10060);
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST(PopSession, ARefusedConnectionIs10061) {
    PopSession pop;
    const Error e = failureOf([&] { pop.login(kHost, u"user"_s, u"secret"_s, closedPort()); });
    EXPECT_EQ(e.number(), 10061);
}
