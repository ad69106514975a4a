#pragma once

#include "platform/mail/ErrorNumbers.h"
#include "platform/mail/MailError.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// A small MIME writer: header encodings (RFC 2047 words, RFC 2231 file names), body encodings
// (ISO-2022-JP text, quoted-printable, base64) and multipart messages with their boundaries, MIME-Version,
// Date and Message-ID. Produces the bytes SmtpSession::send takes. Knows nothing of what the mail says.
namespace mail::mime {

// SMTP's line limit: 1000 octets with CR LF.
inline constexpr qsizetype kMaxLineOctets = 998;

struct Header {
    QByteArray name;
    QByteArray value;  // wire form: ASCII, folded lines joined by CR LF + blank
};

// One MIME entity: a leaf with its transfer-encoded body, or a multipart whose parts follow. The writer adds
// the boundary parameter to a multipart's Content-Type.
struct Entity {
    QByteArray contentType;      // "text/plain;charset=\"iso-2022-jp\"", "multipart/alternative", ...
    QList<Header> headers;       // Content-Transfer-Encoding, Content-ID, Content-Disposition ...
    QByteArray body;             // CR LF lines, already encoded
    QList<Entity> parts;         // a multipart when not empty
};

// Throws Error(number) when a header value holds CR or LF (or another control character), so that a value
// can never add a header or a recipient.
void checkHeaderText(const QString& value, int number);
// True for local@domain: local part of letters, digits, dots and !#$%&'*+/=?^_`{|}~- (dots anywhere, as
// some Japanese carriers hand out), domain of dot-separated labels of letters, digits and hyphens.
bool isAddrSpec(const QString& address);

// RFC 2047 encoded words (B encoding) of a text: ISO-2022-JP when the text fits it, else UTF-8; each word
// at most 66 characters, words joined by CR LF + blank. ASCII text comes back as it is.
QByteArray encodeWords(const QString& text);
// "name <address>", the name as encoded words (or a quoted string when ASCII needs quoting); the address alone
// when the name is empty.
QByteArray mailbox(const QString& displayName, const QString& address);

// A text body in ISO-2022-JP with CR LF lines, each line ending in ASCII; a line longer than kMaxLineOctets
// once encoded is broken between characters into lines that fit.
QByteArray iso2022JpBody(const QString& text);
// A text/plain leaf: ISO-2022-JP, 7bit, when every character fits it (text::fitsIso2022Jp); else the whole
// text in UTF-8, base64, rather than losing a character.
Entity plainTextEntity(const QString& text);
// Quoted-printable (RFC 2045): lines of at most 76 characters with soft breaks; CR LF of the input are hard breaks.
QByteArray quotedPrintable(const QByteArray& bytes);
// base64 in lines of 76 characters, each ended by CR LF.
QByteArray base64Lines(const QByteArray& bytes);

// A file as a base64 leaf: Content-Type mediaType (with extra parameters such as charset="x") and the file's
// name, Content-Disposition (attachment or inline) with the name in RFC 2231 form when it is not ASCII.
Entity fileEntity(const QString& fileName, const QByteArray& bytes, const QByteArray& mediaType,
                  const QByteArray& extraParameters, bool inlinePart);

// The whole message: the given headers (From, To, Subject ...), then Date, Message-ID (at the domain given),
// MIME-Version and the root entity.
QByteArray write(const QList<Header>& headers, const Entity& root, const QString& messageIdDomain,
                 const QDateTime& date = QDateTime::currentDateTime());

// RFC 5322 date text, "Mon, 14 Dec 2026 13:30:35 +0900".
QByteArray dateText(const QDateTime& date);

}  // namespace mail::mime
