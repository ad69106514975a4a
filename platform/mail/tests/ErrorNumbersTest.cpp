#include "ErrorNumbers.h"

#include <gtest/gtest.h>

#include <curl/curl.h>

#include <cerrno>

using namespace mail::errors;

TEST(ErrorNumbers, SocketErrorsMapToTheirNumbers) {
    const struct {
        int err;
        int number;
    } cases[] = {
        {EADDRINUSE, 10048}, {EADDRNOTAVAIL, 10049}, {ENETDOWN, 10050},   {ENETUNREACH, 10051},
        {EHOSTUNREACH, 10051}, {ECONNABORTED, 10053}, {ECONNRESET, 10054}, {EPIPE, 10054},
        {ENOBUFS, 10055},    {ENOMEM, 10055},        {ENOTCONN, 10057},   {ETIMEDOUT, 10060},
        {ECONNREFUSED, 10061}, {0, 0},               {EINVAL, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(numberForSocketError(c.err), c.number) << c.err;
}

// Replies the test peers cannot easily produce; the scripted ones are shown against the real server.
TEST(ErrorNumbers, RefusalsMapByCommandAndCode) {
    const struct {
        const char* command;
        int code;
        int number;
        bool lost;
    } cases[] = {
        {"RCPT", 550, 12021, false}, {"RCPT", 452, 12019, false}, {"MAIL", 553, 12019, false},
        {"DATA", 451, 12016, false}, {"EOD", 554, 12019, false},  {"MAIL", 421, 12016, true},
        {"EHLO", 554, 12016, true},  {"", 554, 12016, true},      {"PASS", 0, 12012, true},
    };
    for (const auto& c : cases) {
        Outcome o;
        o.curlCode = CURLE_SEND_ERROR;
        o.lastCommand = c.command;
        o.replyCode = c.code;
        o.replyRefused = true;
        const Mapped m = mapFailure(o);
        EXPECT_EQ(m.number, c.number) << c.command << " " << c.code;
        EXPECT_EQ(m.connectionLost, c.lost) << c.command << " " << c.code;
    }
}

TEST(ErrorNumbers, LibraryFailuresWinOverTheLastReply) {
    Outcome o;
    o.lastCommand = "MAIL";
    o.replyCode = 550;
    o.replyRefused = true;
    o.curlCode = CURLE_OPERATION_TIMEDOUT;
    EXPECT_EQ(mapFailure(o).number, 10060);
    o.curlCode = CURLE_USE_SSL_FAILED;
    EXPECT_EQ(mapFailure(o).number, 12022);
    o.curlCode = CURLE_PEER_FAILED_VERIFICATION;
    EXPECT_EQ(mapFailure(o).number, 12020);
    o.replyRefused = false;
    o.curlCode = CURLE_RECV_ERROR;
    EXPECT_EQ(mapFailure(o).number, 10057);
    o.osErrno = ECONNRESET;
    EXPECT_EQ(mapFailure(o).number, 10054);
    o.curlCode = CURLE_WEIRD_SERVER_REPLY;
    o.osErrno = 0;
    EXPECT_EQ(mapFailure(o).number, 11101);
    o.curlCode = CURLE_FAILED_INIT;
    EXPECT_EQ(mapFailure(o).number, 11100);
}
