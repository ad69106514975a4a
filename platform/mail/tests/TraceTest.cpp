/*
 * Checks the protocol trace written by SmtpSession, PopSession and the Trace class. Each line
 * enters the file as CR LF, a direction arrow and the text. Message bodies shrink to their byte
 * count, and passwords and authentication answers become asterisks. The file is created or
 * rewritten with mode 0600. A symbolic link or FIFO in its place is refused, and the session
 * carries on without a trace.
 */
#include "platform/files/testing/FifoTrap.h"
#include "platform/mail/PopSession.h"
#include "platform/mail/SmtpSession.h"
#include "platform/mail/Trace.h"
#include "platform/mail/tests/SessionFixture.h"

#include <QDir>

#include <sys/stat.h>

using namespace mail;
using namespace mail::testing;
using namespace Qt::StringLiterals;

namespace {

const QString kHost = u"127.0.0.1"_s;

int modeOf(const QString& path) {
    // Keeps only the permission bits, so a regular file with mode 0600 yields 0600 whatever its
    // type bits.
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return static_cast<int>(st.st_mode & 0777);
}

}  // namespace

TEST(Trace, SmtpTraceHasThePrefixesAndOneLinePerBody) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"smtp_debug.txt"_s);
    MailPeer peer(MailPeer::Kind::Smtp);
    ASSERT_PEER(peer);
    const QByteArray body = "Subject: x\r\n\r\nsecret body text\r\n";
    {
        // The session ends with the block, before the trace file is read.
        SmtpSession smtp;
        ASSERT_TRUE(smtp.setTrace(path));
        smtp.connect(kHost, peer.port());
        smtp.send(body, u"from@example.jp"_s, {u"to@example.jp"_s});
        smtp.send(body, u"from@example.jp"_s, {u"to@example.jp"_s});
    }
    const QByteArray trace = readFile(path);
    EXPECT_TRUE(trace.startsWith("\r\n<--- 220 ")) << trace.constData();
    EXPECT_TRUE(trace.contains("\r\n---> EHLO "));
    EXPECT_TRUE(trace.contains("\r\n---> MAIL FROM:<from@example.jp>"));
    EXPECT_TRUE(trace.contains("\r\n---> RCPT TO:<to@example.jp>\r\n<--- 250 OK"));
    EXPECT_TRUE(trace.contains("\r\n---> DATA\r\n<--- 354 "));
    // Each send leaves one placeholder line with the body size, here 32 bytes for the body above,
    // so two sends give exactly two.
    EXPECT_EQ(trace.count(QByteArray("\r\n---> (message body, " + QByteArray::number(body.size()) + " bytes)")), 2);
    EXPECT_TRUE(trace.contains("\r\n<--- 250 Message accepted"));
    EXPECT_FALSE(trace.contains("secret body text"));
    EXPECT_FALSE(trace.contains("\n\n"));  // no line without its prefix
    EXPECT_EQ(modeOf(path), 0600);
}

TEST(Trace, PopTraceHidesThePasswordAndIsReadByItsOwnerOnly) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"pop_debug.txt"_s);
    QFile old(path);  // an earlier trace, open to all: rewritten, and its mode set back
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old trace");
    old.close();
    ::chmod(QFile::encodeName(path).constData(), 0644);

    MailPeer peer(MailPeer::Kind::Pop3, {u"--user"_s, u"taro"_s, u"--password"_s, u"Hidden-Pass1"_s});
    ASSERT_PEER(peer);
    {
        PopSession pop;
        ASSERT_TRUE(pop.setTrace(path));
        pop.login(kHost, u"taro"_s, u"Hidden-Pass1"_s, peer.port());
        pop.logout();
    }
    const QByteArray trace = readFile(path);
    EXPECT_TRUE(trace.startsWith("\r\n<--- +OK scripted POP3 ready")) << trace.constData();
    EXPECT_TRUE(trace.contains("\r\n---> USER taro\r\n<--- +OK"));
    // The PASS argument becomes eight asterisks while the USER line stays readable.
    EXPECT_TRUE(trace.contains("\r\n---> PASS ********\r\n<--- +OK logged in"));
    EXPECT_FALSE(trace.contains("Hidden-Pass1"));
    EXPECT_FALSE(trace.contains("old trace"));
    // The old content is gone and the 0644 mode is tightened to 0600.
    EXPECT_EQ(modeOf(path), 0600);
}

TEST(Trace, AuthArgumentsAndChallengeAnswersAreHidden) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"t.txt"_s);
    {
        // The argument of AUTH PLAIN, every line sent after a 334 or + challenge, the APOP digest
        // and the PASS argument are masked. AUTH LOGIN with no argument, received lines and NOOP
        // pass through. The lower-case pass is written as PASS, and each entry starts with CR LF
        // and drops its own line end, so the file has no trailing line break.
        Trace t;
        ASSERT_TRUE(t.open(path));
        t.sent("AUTH PLAIN AHRhcm8Ac2VjcmV0\r\n");
        t.received("235 ok\r\n");
        t.sent("AUTH LOGIN\r\n");
        t.received("334 VXNlcm5hbWU6\r\n");
        t.sent("dGFybw==\r\n");
        t.received("334 UGFzc3dvcmQ6\r\n");
        t.sent("c2VjcmV0\r\n");
        t.received("235 ok\r\n");
        t.sent("AUTH CRAM-MD5\r\n");
        t.received("+\r\n");
        t.sent("dGFybyBzZWNyZXQ=\r\n");
        t.received("+OK\r\n");
        t.sent("APOP taro c4c9334bac560ecc979e58001b3e22fb\r\n");
        t.sent("pass hidden\r\n");
        t.sent("NOOP\r\n");
    }
    EXPECT_EQ(readFile(path),
              "\r\n---> AUTH PLAIN ********\r\n<--- 235 ok\r\n---> AUTH LOGIN\r\n<--- 334 VXNlcm5hbWU6"
              "\r\n---> ********\r\n<--- 334 UGFzc3dvcmQ6\r\n---> ********\r\n<--- 235 ok"
              "\r\n---> AUTH CRAM-MD5\r\n<--- +\r\n---> ********\r\n<--- +OK"
              "\r\n---> APOP taro ********\r\n---> PASS ********\r\n---> NOOP");
}

TEST(Trace, ALinkInPlaceOfTheFileIsNotFollowed) {
    QTemporaryDir dir;
    const QString target = dir.filePath(u"elsewhere.txt"_s);
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep");
    f.close();
    const QString link = dir.filePath(u"smtp_debug.txt"_s);
    ASSERT_TRUE(QFile::link(target, link));
    Trace t;
    // open refuses the link rather than writing through it. A sent() after the failed open writes
    // nothing, so the target keeps its content.
    EXPECT_FALSE(t.open(link));
    t.sent("NOOP\r\n");
    EXPECT_EQ(readFile(target), "keep");
}

// A FIFO in place of the trace, listened on or not: the session neither waits on it nor writes into it, and
// the exchange goes on without a trace.
TEST(Trace, AFifoInPlaceOfTheTraceKeepsNoSessionWaiting) {
    // setTrace returning false is the only sign of the refusal; the SMTP mail still arrives and
    // the FIFO receives no bytes.
    for (const bool smtp : {true, false}) {
        for (const bool listened : {false, true}) {
            SCOPED_TRACE(std::string(smtp ? "SMTP" : "POP") + (listened ? ", listened" : ", not listened"));
            QTemporaryDir dir;
            const QString path = dir.filePath(smtp ? u"smtp_debug.txt"_s : u"pop_debug.txt"_s);
            files::testing::FifoTrap fifo(path);
            ASSERT_TRUE(fifo.made());
            if (listened) fifo.listen();
            MailPeer peer(smtp ? MailPeer::Kind::Smtp : MailPeer::Kind::Pop3,
                          smtp ? QStringList() : QStringList{u"--user"_s, u"taro"_s, u"--password"_s, u"pw"_s});
            ASSERT_PEER(peer);
            const QByteArray body = "Subject: x\r\n\r\nbody\r\n";
            EXPECT_TRUE(fifo.endsWithoutWaiting([&] {
                if (smtp) {
                    SmtpSession s;
                    EXPECT_FALSE(s.setTrace(path));
                    s.connect(kHost, peer.port());
                    s.send(body, u"from@example.jp"_s, {u"to@example.jp"_s});
                    s.close();
                } else {
                    PopSession p;
                    EXPECT_FALSE(p.setTrace(path));
                    p.login(kHost, u"taro"_s, u"pw"_s, peer.port());
                    p.logout();
                }
            }));
            if (smtp) {
                EXPECT_EQ(peer.message(1), body);
            }
            EXPECT_EQ(fifo.heard(), QByteArray());
        }
    }
}
