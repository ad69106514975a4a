/*
 * Checks, as tables of cases, how socket errors, server refusals and libcurl failures map to error
 * numbers through numberForSocketError and mapFailure. Each case streams its inputs into the
 * failure message, so a mismatch names its row. Every refusal case sets CURLE_SEND_ERROR, so only
 * the command and reply code vary, and every library case fixes the last command to MAIL.
 */
#include "platform/mail/ErrorNumbers.h"

#include <gtest/gtest.h>

#include <curl/curl.h>

#include <cerrno>

using namespace mail::errors;

TEST(ErrorNumbers, SocketErrorsMapToTheirNumbers) {
    // Several errno values share one number: EHOSTUNREACH with ENETUNREACH, EPIPE with ECONNRESET,
    // and ENOMEM with ENOBUFS. Zero and an unlisted errno such as EINVAL both give 0.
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
        // The expected connectionLost, which is true for a 421 refusal of MAIL, for a refusal of
        // EHLO, for an empty command and for PASS.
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

// A failure libcurl names itself wins over a refusal seen before it; a socket error number over the code.
TEST(ErrorNumbers, LibraryFailuresMapByCodeAndSocketError) {
    const struct {
        CURLcode code;
        long osErrno;
        bool refusedBefore;
        int number;
    } cases[] = {
        {CURLE_OPERATION_TIMEDOUT, 0, true, 10060},   {CURLE_USE_SSL_FAILED, 0, true, 12022},
        {CURLE_PEER_FAILED_VERIFICATION, 0, true, 12020}, {CURLE_COULDNT_RESOLVE_HOST, 0, false, 11001},
        {CURLE_RECV_ERROR, 0, false, 10057},          {CURLE_RECV_ERROR, ECONNRESET, false, 10054},
        {CURLE_COULDNT_CONNECT, 0, false, 10061},     {CURLE_COULDNT_CONNECT, ENETUNREACH, false, 10051},
        {CURLE_WEIRD_SERVER_REPLY, 0, false, 11101},  {CURLE_FAILED_INIT, 0, false, 11100},
    };
    for (const auto& c : cases) {
        Outcome o;
        o.curlCode = c.code;
        o.osErrno = c.osErrno;
        o.lastCommand = "MAIL";
        // With refusedBefore the outcome also carries a 550 refusal of MAIL, yet the expected
        // number is still the one for the libcurl code: CURLE_OPERATION_TIMEDOUT gives 10060, not
        // a refusal number.
        o.replyCode = c.refusedBefore ? 550 : 250;
        o.replyRefused = c.refusedBefore;
        EXPECT_EQ(mapFailure(o).number, c.number) << c.code << " " << c.osErrno;
    }
}
