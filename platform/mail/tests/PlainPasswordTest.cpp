#include "platform/mail/Credentials.h"
#include "platform/mail/PopSession.h"
#include "platform/mail/testing/TestCertificate.h"
#include "platform/mail/tests/SessionFixture.h"

using namespace mail;
using namespace mail::testing;
using namespace Qt::StringLiterals;

// The password never goes in clear to another machine unless the policy lists it. The peers run on
// 127.0.0.1, so a policy that counts nothing as local makes them stand for a server elsewhere.
namespace {

const QString kHost = u"127.0.0.1"_s;
const QString kSetting = u"Settings/PlainPasswordHosts"_s;

// Fields in order: the allowed hosts, the setting name a refusal quotes, and the local-machine
// test.
PlainPasswordPolicy elsewhere(const QStringList& hosts) {
    return {hosts, kSetting, [](const QString&) { return false; }};
}

}  // namespace

TEST(PlainPassword, TheLocalMachineIsKnownByItsNameAndLoopbackAddresses) {
    for (const char* local : {"localhost", "LocalHost", "127.0.0.1", "127.255.3.9", "::1", "[::1]", "0:0::1"})
        EXPECT_TRUE(isLocalMachine(QString::fromLatin1(local))) << local;
    for (const char* remote : {"pop.example.jp", "localhost.example.jp", "127.0.0.1.example.jp", "128.0.0.1",
                               "10.0.0.1", "127.1", "::2", "", "[::1"})
        EXPECT_FALSE(isLocalMachine(QString::fromLatin1(remote))) << remote;
    EXPECT_FALSE(isLocalMachine(u"127.0.0.1\0.example.jp"_s));
}

TEST(PlainPassword, NoPasswordGoesInClearToAHostNotAllowed) {
    // Two ways to stay without TLS: no STLS offer while only another host is listed, and an STLS
    // offer the peer then refuses under an empty list. Both must throw 12022 with the connection
    // lost and with no USER or PASS recorded.
    const struct {
        const char* what;
        QStringList peerOptions;
        PlainPasswordPolicy policy;
    } cases[] = {
        {"no STLS offered", {}, elsewhere({u"pop.example.jp"_s})},
        {"STLS offered, then refused", {u"--refuse-tls"_s}, elsewhere({})},
    };
    for (const auto& c : cases) {
        MailPeer peer(MailPeer::Kind::Pop3, c.peerOptions);
        ASSERT_PEER(peer);
        PopSession pop;
        pop.setPlainPasswordPolicy(c.policy);
        const Error e = failureOf([&] { pop.login(kHost, u"user"_s, u"secret"_s, peer.port()); });
        EXPECT_EQ(e.number(), 12022) << c.what;
        EXPECT_TRUE(e.connectionLost()) << c.what;
        EXPECT_FALSE(pop.isLoggedIn()) << c.what;
        const QStringList commands = commandsOf(peer);
        EXPECT_FALSE(commands.contains(u"USER"_s) || commands.contains(u"PASS"_s)) << c.what << ": "
                                                                                  << commands.join(u' ').toStdString();
    }
}

// The refusal says which setting lets the host have the password in clear.
TEST(PlainPassword, TheRefusalNamesTheSettingThatAllowsTheHost) {
    MailPeer peer(MailPeer::Kind::Pop3);
    ASSERT_PEER(peer);
    PopSession pop;
    pop.setPlainPasswordPolicy(elsewhere({}));
    const Error e = failureOf([&] { pop.login(kHost, u"user"_s, u"secret"_s, peer.port()); });
    EXPECT_TRUE(e.description().contains(kSetting)) << e.description().toStdString();
    EXPECT_TRUE(e.description().contains(kHost)) << e.description().toStdString();
    EXPECT_FALSE(e.description().contains(u"secret"_s));
}

TEST(PlainPassword, AListedHostGetsThePasswordInClear) {
    MailPeer peer(MailPeer::Kind::Pop3);
    ASSERT_PEER(peer);
    PopSession pop;
    pop.setPlainPasswordPolicy(elsewhere({u"pop.example.jp"_s, u"127.0.0.1"_s}));
    ASSERT_NO_THROW(pop.login(kHost, u"user"_s, u"secret"_s, peer.port()));
    EXPECT_TRUE(commandsOf(peer).contains(u"PASS"_s));
}

// A host not allowed in clear still gets the login once TLS is on.
TEST(PlainPassword, AHostNotAllowedInClearGetsItOverTls) {
    QTemporaryDir dir;
    const TestCertificate server = TestCertificate::make(dir.path(), u"server"_s, u"IP:127.0.0.1"_s);
    ASSERT_TRUE(server.isValid());
    MailPeer peer(MailPeer::Kind::Pop3, {u"--cert"_s, server.certFile, u"--key"_s, server.keyFile});
    ASSERT_PEER(peer);
    PopSession pop;
    pop.setCaFile(server.certFile);
    pop.setPlainPasswordPolicy(elsewhere({}));
    ASSERT_NO_THROW(pop.login(kHost, u"user"_s, u"secret"_s, peer.port()));
    const QList<QJsonObject> passes = eventsNamed(peer, u"command"_s, u"PASS"_s);
    // Exactly one PASS, and the peer flagged it as arriving over TLS.
    ASSERT_EQ(passes.size(), 1);
    EXPECT_TRUE(passes[0].value(u"tls"_s).toBool());
}

// CR, LF or NUL would end the USER or PASS command and start another: nothing is sent at all.
TEST(PlainPassword, ALineBreakInTheLoginSendsNothing) {
    MailPeer peer(MailPeer::Kind::Pop3, {u"--user"_s, u"taro"_s, u"--password"_s, u"pw"_s});
    ASSERT_PEER(peer);
    const struct {
        QString user;
        QString password;
    } cases[] = {
        {u"taro"_s, u"pw\r\nDELE 1"_s},
        {u"taro"_s, u"pw\nDELE 1"_s},
        {u"taro"_s, u"pw\rDELE 1"_s},
        {u"taro\r\nDELE 1"_s, u"pw"_s},
        {u"taro"_s, u"pw\0DELE 1"_s},
    };
    for (const auto& c : cases) {
        PopSession pop;
        const Error e = failureOf([&] { pop.login(kHost, c.user, c.password, peer.port()); });
        // This is the same number a wrong password gets, so callers see an ordinary login failure.
        EXPECT_EQ(e.number(), 12012) << c.user.toStdString() << " / " << c.password.toStdString();
        EXPECT_FALSE(e.description().contains(u"DELE"_s));
        EXPECT_FALSE(pop.isLoggedIn());
    }
    // The peer recorded no event at all, not even the connection, so the check runs before login
    // opens a socket.
    EXPECT_TRUE(peer.events().isEmpty()) << commandsOf(peer).join(u' ').toStdString();
    // Spaces, a tab, '@' and '!' still fit on one command line.
    EXPECT_TRUE(fitsCommandLine(u"p@ss word\t!"_s));
}
