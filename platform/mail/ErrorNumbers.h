#pragma once

#include <QByteArray>
#include <QString>

// The numbers a mail failure carries (the mail and socket part of the send result texts), and the one
// place where a failed exchange is turned into one of them. The mapping is written down in README.md.
namespace mail::errors {

inline constexpr int AddressInUse = 10048;
inline constexpr int AddressNotAvailable = 10049;
inline constexpr int NetworkDown = 10050;
inline constexpr int NetworkUnreachable = 10051;
inline constexpr int ConnectionAborted = 10053;
inline constexpr int ConnectionReset = 10054;
inline constexpr int NoBufferSpace = 10055;
inline constexpr int NotConnected = 10057;
inline constexpr int TimedOut = 10060;
inline constexpr int ConnectionRefused = 10061;
inline constexpr int HostNotFound = 11001;
inline constexpr int GeneralError = 11100;
inline constexpr int ProtocolError = 11101;
inline constexpr int LocalFileError = 11102;
inline constexpr int Aborted = 11103;
inline constexpr int AuthenticationFailed = 12012;
inline constexpr int ServerError = 12016;
inline constexpr int RequestFailed = 12019;
inline constexpr int CertificateError = 12020;
inline constexpr int BadAddress = 12021;
inline constexpr int TlsUnavailable = 12022;

// The socket error number (errno) of a failed connect, send or receive; 0 when it is none of them.
int numberForSocketError(int osErrno);

// What a failed exchange left behind.
struct Outcome {
    int curlCode = 0;
    long osErrno = 0;
    QByteArray lastCommand;  // verb of the last command sent ("MAIL", "RCPT", "PASS"); "EOD" after a message body
    int replyCode = 0;       // SMTP reply code of the last reply; 0 for none or for POP
    bool replyRefused = false;  // the last reply was a refusal (SMTP 4xx/5xx, POP -ERR)
    QString replyText;       // the last reply line
    QString curlMessage;     // libcurl's own description
};

struct Mapped {
    int number;
    bool connectionLost;
};

Mapped mapFailure(const Outcome& outcome);

// The description an Error carries for an outcome.
QString describe(const Outcome& outcome);

}  // namespace mail::errors
