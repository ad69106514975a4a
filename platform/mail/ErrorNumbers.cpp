/*
 * Turns what a failed libcurl mail exchange left behind into a send-result number, a flag for
 * whether the connection is lost, and a description. mapFailure tries its cases in a fixed order,
 * and the first match wins: specific curl codes, then TLS failures, a server refusal, the socket
 * errno and finally the remaining curl codes. describe quotes the refused command and the server's
 * line for a refusal, except after a timeout or TLS failure, and otherwise gives libcurl's
 * message.
 */
#include "platform/mail/ErrorNumbers.h"

#include <curl/curl.h>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace mail::errors {

// Returns 0 for any errno not listed, which mapFailure reads as false and passes on to its later
// curl-code cases.
int numberForSocketError(int osErrno) {
    switch (osErrno) {
    case EADDRINUSE: return AddressInUse;
    case EADDRNOTAVAIL: return AddressNotAvailable;
    case ENETDOWN: return NetworkDown;
    case ENETUNREACH:
    case EHOSTUNREACH: return NetworkUnreachable;
    case ECONNABORTED: return ConnectionAborted;
    case ECONNRESET:
    case EPIPE: return ConnectionReset;
    case ENOBUFS:
    case ENOMEM: return NoBufferSpace;
    case ENOTCONN: return NotConnected;
    case ETIMEDOUT: return TimedOut;
    case ECONNREFUSED: return ConnectionRefused;
    default: return 0;
    }
}

namespace {

bool isTlsFailure(int code) {
    switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT: return true;
    default: return false;
    }
}

// A refusal by the server. Refusals of one message leave the session usable; the rest end the connection.
Mapped mapReply(const Outcome& o) {
    const bool ofMessage = o.lastCommand == "MAIL" || o.lastCommand == "RCPT" || o.lastCommand == "DATA"
                           || o.lastCommand == "EOD";
    // A 421 reply means the server is closing the channel, so it ends the connection even after a
    // message command.
    if (o.replyCode == 421) return {ServerError, true};
    if (!ofMessage) {
        if (o.lastCommand == "USER" || o.lastCommand == "PASS" || o.lastCommand == "AUTH"
            || o.lastCommand == "APOP")
            return {AuthenticationFailed, true};
        return {ServerError, true};
    }
    // A transient 451 during a message keeps the session usable.
    if (o.replyCode == 451) return {ServerError, false};
    // Only a permanently refused recipient counts as a bad address: RCPT answered with 550 gives
    // BadAddress, while 550 to MAIL gives RequestFailed.
    if (o.lastCommand == "RCPT" && o.replyCode >= 500) return {BadAddress, false};
    return {RequestFailed, false};
}

}  // namespace

Mapped mapFailure(const Outcome& o) {
    switch (o.curlCode) {
    case CURLE_USE_SSL_FAILED: return {TlsUnavailable, true};
    case CURLE_LOGIN_DENIED: return {AuthenticationFailed, true};
    case CURLE_OPERATION_TIMEDOUT: return {TimedOut, true};
    case CURLE_ABORTED_BY_CALLBACK: return {Aborted, true};
    case CURLE_READ_ERROR: return {LocalFileError, true};
    case CURLE_OUT_OF_MEMORY: return {NoBufferSpace, true};
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_URL_MALFORMAT: return {HostNotFound, true};
    default: break;
    }
    if (isTlsFailure(o.curlCode)) return {CertificateError, true};
    if (o.replyRefused) return mapReply(o);
    // This check comes before the generic curl codes, so a CURLE_RECV_ERROR with errno ECONNRESET
    // yields ConnectionReset rather than NotConnected.
    if (const int n = numberForSocketError(static_cast<int>(o.osErrno))) return {n, true};
    switch (o.curlCode) {
    case CURLE_COULDNT_CONNECT: return {ConnectionRefused, true};
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return {NotConnected, true};
    case CURLE_WEIRD_SERVER_REPLY: return {ProtocolError, true};
    default: return {GeneralError, true};
    }
}

QString describe(const Outcome& o) {
    if (o.replyRefused && o.curlCode != CURLE_OPERATION_TIMEDOUT && !isTlsFailure(o.curlCode)
        && o.curlCode != CURLE_USE_SSL_FAILED) {
        // EOD marks the end of the body, so it is described as the message rather than as a verb.
        const QString command = o.lastCommand == "EOD" ? u"the message"_s : QString::fromLatin1(o.lastCommand);
        return u"The server refused %1: %2"_s.arg(command, o.replyText);
    }
    return o.curlMessage;
}

}  // namespace mail::errors
