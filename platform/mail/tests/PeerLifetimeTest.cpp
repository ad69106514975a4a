#include "platform/files/testing/TiedChild.h"
#include "platform/mail/testing/MailPeer.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;
using mail::testing::MailPeer;

namespace {

constexpr const char* kHoldPeer = "LUMARO_TEST_HOLD_PEER";

// Run with LUMARO_TEST_HOLD_PEER=smtp|pop3, this test program starts that peer, prints its port and
// waits to be killed, as a test program that dies with a peer running.
class PeerHolderMode : public ::testing::Environment {
public:
    void SetUp() override {
        if (!qEnvironmentVariableIsSet(kHoldPeer)) return;
        const bool smtp = qEnvironmentVariable(kHoldPeer) == u"smtp"_s;
        MailPeer peer(smtp ? MailPeer::Kind::Smtp : MailPeer::Kind::Pop3);
        std::printf("PORT %d\n", peer.port());
        std::fflush(stdout);
        for (;;) pause();
    }
};
[[maybe_unused]] ::testing::Environment* const kPeerHolderMode =
    ::testing::AddGlobalTestEnvironment(new PeerHolderMode);

bool listening(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool connected = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return connected;
}

class PeerLifetime : public ::testing::TestWithParam<const char*> {};

}  // namespace

TEST_P(PeerLifetime, APeerEndsWithATestProgramKilledOutright) {
    QProcess holder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kHoldPeer), QString::fromLatin1(GetParam()));
    holder.setProcessEnvironment(env);
    files::testing::endWithParent(holder);
    holder.start(QFileInfo(u"/proc/self/exe"_s).symLinkTarget(), {});
    ASSERT_TRUE(holder.waitForStarted(10000)) << holder.errorString().toStdString();
    QByteArray line;  // gtest's own main may print first
    while (!line.startsWith("PORT ") && (holder.canReadLine() || holder.waitForReadyRead(30000)))
        line = holder.readLine().trimmed();
    if (!line.startsWith("PORT ")) holder.kill();
    ASSERT_TRUE(line.startsWith("PORT ")) << line.toStdString();
    const int port = line.mid(5).toInt();
    EXPECT_GT(port, 0) << "the peer did not start";
    EXPECT_TRUE(port > 0 && listening(port));

    holder.kill();  // SIGKILL: no destructor runs, nothing stops the peer but the kernel
    ASSERT_TRUE(holder.waitForFinished(10000));

    // Eventually, not at once: the kernel delivers the signal and closes the socket.
    bool stillListening = true;
    for (int i = 0; i < 100 && stillListening; ++i) {
        stillListening = listening(port);
        if (stillListening) QThread::msleep(100);
    }
    EXPECT_FALSE(stillListening) << "the peer on port " << port << " outlived its test program";
}

INSTANTIATE_TEST_SUITE_P(BothPeers, PeerLifetime, ::testing::Values("smtp", "pop3"));
