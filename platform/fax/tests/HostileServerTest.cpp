// Servers that behave as no HylaFAX server should, played by the test on 127.0.0.1: replies without end,
// a line without end, a passive address outside its numbers, and silence while the caller gives up.
#include "platform/fax/HylaFaxProgram.h"
#include "platform/fax/testing/ScriptedHylafax.h"
#include "platform/files/testing/LoopbackServer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using files::testing::LoopbackServer;

namespace {

// Opens a program on the port; the error it fails with, and how long that took.
std::pair<fax::Error, qint64> failedOpen(fax::HylaFaxSettings settings, const std::function<bool()>& keepWaiting = {}) {
    fax::HylaFaxProgram program(std::move(settings));
    if (keepWaiting) program.setWaitCheck(keepWaiting);
    QElapsedTimer clock;
    clock.start();
    try {
        program.open();
    } catch (const fax::Error& e) {
        return {e, clock.elapsed()};
    }
    return {fax::Error(fax::Error::Kind::Refused, u"opened"_s), clock.elapsed()};
}

}  // namespace

// A greeting that never ends, fast or slow, or a line without its end: the client gives the server up after
// a bounded number of lines or bytes, or when the whole reply's time is up, never holding on line by line.
// What the server got out before the connection was dropped stays within the sockets' own buffers.
TEST(HylaFaxHostileServer, AReplyWithoutEndIsGivenUpWithinItsBounds) {
    struct Case {
        const char* name;
        QByteArray chunk;  // sent again and again
        int pauseMs;       // between chunks
        QString reason;
    };
    QByteArray lines;
    for (int i = 0; i < 1000; ++i) lines += "220-Welcome to the endless server.\r\n";
    const Case cases[] = {
        {"continuation lines", lines, 0, u"FAXサーバーの応答が長すぎます"_s},
        {"a line without its end", QByteArray(64 * 1024, 'x'), 0, u"FAXサーバーの応答が長すぎます"_s},
        {"a continuation line now and then", "220-still here\r\n", 100, u"FAXサーバーから応答がありません"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<qint64> sent = 0;
        LoopbackServer server([&](int d, const std::atomic<bool>& ending) {
            while (LoopbackServer::sendAll(d, c.chunk.constData(), static_cast<size_t>(c.chunk.size()), ending)) {
                sent += c.chunk.size();
                if (c.pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(c.pauseMs));
            }
        });
        ASSERT_NE(server.port(), 0);
        fax::HylaFaxSettings settings{u"127.0.0.1"_s, server.port(), u"lumaro"_s};
        settings.replyTimeoutMs = c.pauseMs > 0 ? 1000 : 10000;
        const auto [error, tookMs] = failedOpen(settings);
        EXPECT_EQ(error.kind(), fax::Error::Kind::Connection);
        EXPECT_TRUE(error.reason().startsWith(c.reason)) << error.reason().toStdString();
        // The bounds end it, not the reply time-out (which the slow server never lets a line wait for).
        EXPECT_LT(tookMs, c.pauseMs > 0 ? 3000 : 2000);
        EXPECT_LT(sent.load(), 32 * 1024 * 1024);
    }
}

// The bound is on a line's text: 4,096 bytes before the CR LF are read, one more is not.
TEST(HylaFaxHostileServer, ALineAtTheBoundIsReadOnePastItIsNot) {
    for (const qsizetype size : {fax::HylaFaxClient::kMaxLineBytes, fax::HylaFaxClient::kMaxLineBytes + 1}) {
        SCOPED_TRACE(size);
        fax::testing::ScriptedHylafax server({{}, {}, "220 " + QByteArray(size - 4, 'x') + "\r\n"});
        fax::HylaFaxClient client;
        try {
            client.connectTo(u"127.0.0.1"_s, server.port(), u"lumaro"_s);
            EXPECT_EQ(size, fax::HylaFaxClient::kMaxLineBytes);
        } catch (const fax::Error& e) {
            EXPECT_EQ(size, fax::HylaFaxClient::kMaxLineBytes + 1);
            EXPECT_EQ(e.reason(), u"FAXサーバーの応答が長すぎます"_s);
        }
    }
}

TEST(HylaFaxHostileServer, APassiveAddressIsReadOnlyWithinItsNumbers) {
    const std::pair<QString, quint16> replies[] = {
        {u"Entering Passive Mode (127,0,0,1,4,1)"_s, 1025},
        {u"Entering Passive Mode (127,0,0,1,255,255)"_s, 65535},
        {u"Entering Passive Mode (127,0,0,1,256,1)"_s, 0},
        {u"Entering Passive Mode (127,0,0,1,4,256)"_s, 0},
        {u"Entering Passive Mode (1271,0,0,1,4,1)"_s, 0},
        {u"Entering Passive Mode (127,0,0,1,99999999999,1)"_s, 0},
        {u"Entering Passive Mode (127,0,0,1,0,0)"_s, 0},
        {u"Entering Passive Mode (127,0,0,1,4)"_s, 0},
        {u"Entering Passive Mode"_s, 0},
    };
    for (const auto& [reply, port] : replies) EXPECT_EQ(fax::HylaFaxClient::passivePort(reply), port) << reply.toStdString();
}

// The server's PASV names a port past 255: the document is refused with the reply, and nothing is stored or
// submitted.
TEST(HylaFaxHostileServer, APassiveReplyPast255RefusesTheDocument) {
    fax::testing::ScriptedHylafax server({{{"PASV", "227 Entering Passive Mode (127,0,0,1,256,1)\r\n"}}, {}});
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"doc.pdf"_s);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4\n");
    f.close();
    fax::HylaFaxProgram program({u"127.0.0.1"_s, server.port(), u"lumaro"_s});
    program.open();
    fax::Recipient to;
    to.faxNumber = u"03-0000-0001"_s;
    const int job = program.request(to);
    try {
        program.deliver(job, pdf);
        FAIL() << "delivered";
    } catch (const fax::Error& e) {
        EXPECT_EQ(e.kind(), fax::Error::Kind::Refused);
        EXPECT_EQ(e.reason(), u"FAXサーバーのデータ接続先が読めません（Entering Passive Mode (127,0,0,1,256,1)）"_s);
    }
    program.close();
    for (const QByteArray& command : server.commands()) {
        EXPECT_FALSE(command.startsWith("STOT")) << command.toStdString();
        EXPECT_FALSE(command.startsWith("JSUBM")) << command.toStdString();
    }
}

// A server that answers nothing, or a host whose connections are never taken: the caller's wait check is
// asked while the client waits, and once it says no the call ends at once, whatever the reply time-out.
TEST(HylaFaxHostileServer, AWaitTheCallerGivesUpEndsAtOnce) {
    LoopbackServer silent([](int, const std::atomic<bool>& ending) {
        while (!ending) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    // A listener that never accepts, its queue filled: the kernel drops further connection attempts.
    const int full = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(full, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(full, 0), 0);
    ASSERT_EQ(::getsockname(full, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers.push_back(filler);
    }
    const std::pair<const char*, quint16> servers[] = {{"silent", silent.port()}, {"never accepting", ntohs(address.sin_port)}};
    for (const auto& [name, port] : servers) {
        SCOPED_TRACE(name);
        QElapsedTimer sinceStart;
        sinceStart.start();
        int asked = 0;
        fax::HylaFaxSettings settings{u"127.0.0.1"_s, port, u"lumaro"_s};
        settings.replyTimeoutMs = 20000;
        const auto [error, tookMs] = failedOpen(settings, [&] {
            ++asked;
            return sinceStart.elapsed() < 300;
        });
        EXPECT_EQ(error.kind(), fax::Error::Kind::Connection);
        EXPECT_TRUE(error.reason().contains(u"FAXサーバーとのやり取りを中止しました"_s)) << error.reason().toStdString();
        EXPECT_GE(tookMs, 300);
        EXPECT_LT(tookMs, 1000);
        EXPECT_GT(asked, 1);
    }
    for (const int filler : fillers) ::close(filler);
    ::close(full);
}
