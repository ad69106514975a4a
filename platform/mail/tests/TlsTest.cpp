#include "platform/mail/PopSession.h"
#include "platform/mail/SmtpSession.h"
#include "platform/mail/testing/TestCertificate.h"
#include "platform/mail/tests/SessionFixture.h"

using namespace mail;
using namespace mail::testing;
using namespace Qt::StringLiterals;

namespace {

const QString kHost = u"127.0.0.1"_s;

class TlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The IP entry matches kHost, so checking the name against the address can succeed for
        // this certificate.
        server = TestCertificate::make(dir.path(), u"server"_s, u"IP:127.0.0.1"_s);
        ASSERT_TRUE(server.isValid());
    }
    QStringList tlsOptions(const TestCertificate& c) const {
        return {u"--cert"_s, c.certFile, u"--key"_s, c.keyFile};
    }

    QTemporaryDir dir;
    TestCertificate server;
};

}  // namespace

TEST_F(TlsTest, SmtpTakesStartTlsWhenOffered) {
    MailPeer peer(MailPeer::Kind::Smtp, tlsOptions(server));
    ASSERT_PEER(peer);
    const QString trace = dir.filePath(u"smtp_debug.txt"_s);
    SmtpSession smtp;
    smtp.setTrace(trace);
    smtp.setCaFile(server.certFile);
    ASSERT_NO_THROW(smtp.connect(kHost, peer.port()));
    ASSERT_NO_THROW(smtp.send("Subject: x\r\n\r\nbody\r\n", u"from@example.jp"_s, {u"to@example.jp"_s}));
    smtp.close();
    const QList<QJsonObject> messages = eventsNamed(peer, u"event"_s, u"message"_s);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].value(u"tls"_s).toBool());
    // The trace shows STARTTLS answered with 220 before the message was sent.
    EXPECT_TRUE(readFile(trace).contains("\r\n---> STARTTLS\r\n<--- 220"));
}

TEST_F(TlsTest, PopTakesStlsWhenOffered) {
    MailPeer peer(MailPeer::Kind::Pop3, tlsOptions(server));
    ASSERT_PEER(peer);
    PopSession pop;
    pop.setCaFile(server.certFile);
    ASSERT_NO_THROW(pop.login(kHost, u"user"_s, u"secret"_s, peer.port()));
    pop.logout();
    bool passOverTls = false;
    // The last PASS recorded decides the result, and it must have arrived over TLS.
    for (const QJsonObject& e : peer.events())
        if (e.value(u"command"_s).toString() == u"PASS"_s) passOverTls = e.value(u"tls"_s).toBool();
    EXPECT_TRUE(passOverTls);
}

// A certificate for another name, or one nobody vouches for, is refused: nothing is sent.
TEST_F(TlsTest, ABadCertificateIsRefused) {
    const TestCertificate otherName = TestCertificate::make(dir.path(), u"other"_s, u"DNS:mail.example.jp"_s);
    const TestCertificate stranger = TestCertificate::make(dir.path(), u"stranger"_s, u"IP:127.0.0.1"_s);
    ASSERT_TRUE(otherName.isValid() && stranger.isValid());
    const struct {
        const char* what;
        const TestCertificate& served;
        QString trusted;
    } cases[] = {
        {"name", otherName, otherName.certFile},
        {"issuer", stranger, server.certFile},
    };
    for (const auto& c : cases) {
        MailPeer smtpPeer(MailPeer::Kind::Smtp, tlsOptions(c.served));
        ASSERT_PEER(smtpPeer);
        SmtpSession smtp;
        smtp.setCaFile(c.trusted);
        const Error e = failureOf([&] { smtp.connect(kHost, smtpPeer.port()); });
        EXPECT_EQ(e.number(), 12020) << c.what << " " << e.description().toStdString();
        EXPECT_TRUE(isUnconnected(smtp));

        MailPeer popPeer(MailPeer::Kind::Pop3, tlsOptions(c.served));
        ASSERT_PEER(popPeer);
        PopSession pop;
        pop.setCaFile(c.trusted);
        EXPECT_EQ(failureOf([&] { pop.login(kHost, u"user"_s, u"secret"_s, popPeer.port()); }).number(), 12020)
            << c.what;
        for (const QJsonObject& e2 : popPeer.events())
            EXPECT_NE(e2.value(u"command"_s).toString(), u"PASS"_s) << c.what;
    }
}

// A server (or a man in the middle) that offers STLS and then refuses it gets nothing more in clear, even
// where a password may go in clear.
TEST_F(TlsTest, PopNeverFallsBackToClearAfterARefusedStls) {
    // Whether the host qualifies as the local machine or through the list, a refused STLS must end
    // the login with 12022. The error quotes the peer's refusal, and no command after STLS reaches
    // the peer.
    const struct {
        const char* what;
        PlainPasswordPolicy policy;
    } cases[] = {
        {"local machine", {}},
        {"listed host", {{u"127.0.0.1"_s}, u"Settings/PlainPasswordHosts"_s, [](const QString&) { return false; }}},
    };
    for (const auto& c : cases) {
        MailPeer peer(MailPeer::Kind::Pop3, {u"--refuse-tls"_s});
        ASSERT_PEER(peer);
        const QString trace = dir.filePath(u"pop_debug.txt"_s);
        PopSession pop;
        pop.setTrace(trace);
        pop.setPlainPasswordPolicy(c.policy);
        const Error e = failureOf([&] { pop.login(kHost, u"user"_s, u"secret"_s, peer.port()); });
        EXPECT_EQ(e.number(), 12022) << c.what;
        EXPECT_TRUE(e.description().contains(u"-ERR TLS not available"_s)) << e.description().toStdString();
        EXPECT_EQ(commandsOf(peer), (QStringList{u"connect"_s, u"CAPA"_s, u"STLS"_s})) << c.what;
        // The trace ends on the refusal, with no line break after the last line.
        EXPECT_TRUE(readFile(trace).endsWith("\r\n<--- -ERR TLS not available")) << readFile(trace).toStdString();
    }
}

TEST_F(TlsTest, SmtpNeverFallsBackToClearAfterARefusedStartTls) {
    MailPeer peer(MailPeer::Kind::Smtp, {u"--refuse-tls"_s});
    ASSERT_PEER(peer);
    SmtpSession smtp;
    const Error e = failureOf([&] { smtp.connect(kHost, peer.port()); });
    EXPECT_EQ(e.number(), 12022);
    EXPECT_TRUE(isUnconnected(smtp));
    QStringList commands;
    for (const QJsonObject& ev : eventsNamed(peer, u"event"_s, u"command"_s))
        commands << ev.value(u"command"_s).toString();
    // Only EHLO and STARTTLS reach the peer; nothing follows in clear after the refusal.
    EXPECT_EQ(commands, (QStringList{u"EHLO"_s, u"STARTTLS"_s}));
}
