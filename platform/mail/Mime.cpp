#include "platform/mail/Mime.h"

#include "platform/text/Iso2022Jp.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace mail::mime {
namespace {

// RFC 2047 allows 75; shorter words keep "Subject: " and the word within 78 characters.
constexpr qsizetype kMaxWord = 66;
constexpr qsizetype kQpLine = 76;

// Breaks an ISO-2022-JP line (no CR LF) longer than SMTP allows between characters, by the octets written:
// each line ends in ASCII and the next one starts again in the character set in force.
QList<QByteArray> wrapIso2022JpLine(const QByteArray& line) {
    if (line.size() <= kMaxLineOctets) return {line};
    const QByteArray toAscii = "\x1b(B";
    QList<QByteArray> lines;
    QByteArray current;
    QByteArray inForce;  // escape of the set being read, "" for ASCII
    QByteArray written;  // escape in force at the end of current
    for (qsizetype i = 0; i < line.size();) {
        if (line.at(i) == '\x1b') {
            const QByteArray escape = line.mid(i, 3);
            inForce = escape == toAscii ? QByteArray() : escape;
            i += 3;
            continue;
        }
        const QByteArray character = line.mid(i, inForce.startsWith("\x1b$") ? 2 : 1);
        i += character.size();
        const auto cost = [&] {
            return (written != inForce ? 3 : 0) + character.size() + (inForce.isEmpty() ? 0 : 3);
        };
        if (current.size() + cost() > kMaxLineOctets) {
            if (!written.isEmpty()) current += toAscii;
            lines << current;
            current.clear();
            written.clear();
        }
        if (written != inForce) current += inForce.isEmpty() ? toAscii : inForce;
        written = inForce;
        current += character;
    }
    if (!written.isEmpty()) current += toAscii;
    lines << current;
    return lines;
}

QStringList textLines(const QString& text) {
    QString t = text;
    t.replace(u"\r\n"_s, u"\n"_s);
    t.replace(u'\r', u'\n');
    return t.split(u'\n');
}

bool isAscii(const QString& s) {
    for (QChar c : s)
        if (c.unicode() > 0x7E || (c.unicode() < 0x20 && c != u'\t')) return false;
    return true;
}

QByteArray randomHex(int bytes) {
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(raw.begin(), raw.end());
    return raw.toHex();
}

// Splits text into runs whose encoding fits one encoded word.
QList<QByteArray> encodedWordsOf(const QString& text) {
    const bool jis = text::fitsIso2022Jp(text);
    const QByteArray prefix = jis ? "=?ISO-2022-JP?B?" : "=?UTF-8?B?";
    const qsizetype room = (kMaxWord - prefix.size() - 2) / 4 * 3;  // bytes that fit in the base64
    auto encode = [jis](const QString& s) { return jis ? text::toIso2022Jp(s) : s.toUtf8(); };
    QList<QByteArray> words;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        QByteArray fitting;
        while (end < text.size()) {
            qsizetype next = end + 1;
            if (text.at(end).isHighSurrogate() && next < text.size()) ++next;
            const QByteArray bytes = encode(text.mid(start, next - start));
            if (bytes.size() > room && end > start) break;
            fitting = bytes;
            end = next;
        }
        words << prefix + fitting.toBase64() + "?=";
        start = end;
    }
    return words;
}

QByteArray quoted(const QString& s) {
    QByteArray out = "\"";
    for (QChar c : s) {
        if (c == u'"' || c == u'\\') out += '\\';
        out += static_cast<char>(c.unicode());
    }
    return out + '"';
}

// RFC 2231: filename*=UTF-8''percent-encoded
QByteArray extendedValue(const QString& s) {
    return "UTF-8''" + s.toUtf8().toPercentEncoding("!#$&+-.^_`|~");
}

void writeEntity(QByteArray& out, const Entity& e) {
    if (e.parts.isEmpty()) {
        out += "Content-Type: " + e.contentType + "\r\n";
        for (const Header& h : e.headers) out += h.name + ": " + h.value + "\r\n";
        out += "\r\n" + e.body;
        return;
    }
    // "=_" never occurs in quoted-printable or base64, and 96 random bits make a clash with a 7bit text moot.
    const QByteArray boundary = "=_lumaro_" + randomHex(12);
    out += "Content-Type: " + e.contentType + ";\r\n boundary=\"" + boundary + "\"\r\n";
    for (const Header& h : e.headers) out += h.name + ": " + h.value + "\r\n";
    out += "\r\n";
    for (const Entity& p : e.parts) {
        out += "--" + boundary + "\r\n";
        writeEntity(out, p);
        // The line break before a boundary belongs to the boundary: a body's own last one stays its own.
        if (p.parts.isEmpty() || !out.endsWith("\r\n")) out += "\r\n";
    }
    out += "--" + boundary + "--\r\n";
}

}  // namespace

void checkHeaderText(const QString& value, int number) {
    for (QChar c : value)
        if (c.unicode() < 0x20 && c != u'\t')
            throw Error(number, u"ヘッダーに改行や制御文字は使えません: %1"_s.arg(value.simplified()), false);
}

bool isAddrSpec(const QString& address) {
    static const QRegularExpression re(
        uR"(^[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]{1,64}@[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*\z)"_s);
    return address.size() <= 254 && re.match(address).hasMatch();
}

QByteArray encodeWords(const QString& text) {
    if (isAscii(text)) return text.toLatin1();
    return encodedWordsOf(text).join("\r\n ");
}

QByteArray mailbox(const QString& displayName, const QString& address) {
    const QByteArray addr = address.toLatin1();
    if (displayName.isEmpty()) return addr;
    QByteArray name;
    if (!isAscii(displayName)) {
        name = encodeWords(displayName);
        return name + "\r\n <" + addr + ">";  // the address on a line of its own keeps lines short
    } else {
        static const QRegularExpression plain(uR"(^[A-Za-z0-9!#$%&'*+/=?^_`{|}~ -]*\z)"_s);
        name = plain.match(displayName).hasMatch() ? displayName.toLatin1() : quoted(displayName);
    }
    return name + " <" + addr + ">";
}

QByteArray iso2022JpBody(const QString& text) {
    // Line by line, so that every line ends in ASCII (RFC 1468).
    QList<QByteArray> lines;
    for (const QString& line : textLines(text)) lines << wrapIso2022JpLine(text::toIso2022Jp(line));
    return lines.join("\r\n");
}

// Each line converted once: it fits, or the whole text goes as UTF-8.
Entity plainTextEntity(const QString& text) {
    const QStringList lines = textLines(text);
    QList<QByteArray> jis;
    for (const QString& line : lines) {
        const std::optional<QByteArray> fitting = text::fittingIso2022Jp(line);
        if (!fitting) {
            // base64 keeps every line short whatever the text, and the text exactly as written.
            return {"text/plain;charset=\"utf-8\"", {{"Content-Transfer-Encoding", "base64"}},
                    base64Lines(lines.join(u"\r\n"_s).toUtf8()), {}};
        }
        jis << wrapIso2022JpLine(*fitting);
    }
    return {"text/plain;charset=\"iso-2022-jp\"", {{"Content-Transfer-Encoding", "7bit"}}, jis.join("\r\n"), {}};
}

QByteArray quotedPrintable(const QByteArray& bytes) {
    QByteArray in = bytes;
    in.replace("\r\n", "\n");
    in.replace('\r', '\n');
    static constexpr char kHex[] = "0123456789ABCDEF";
    const char* p = in.constData();
    const qsizetype n = in.size();
    // Written into room enough for the worst case (every byte escaped, a soft break every 25 bytes), cut to
    // size at the end: a page holds hundreds of thousands of pieces.
    QByteArray out(n * 4 + 16, Qt::Uninitialized);
    char* o = out.data();
    qsizetype column = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(p[i]);
        if (b == '\n') {
            *o++ = '\r';
            *o++ = '\n';
            column = 0;
            continue;
        }
        const bool last = i + 1 == n || p[i + 1] == '\n';
        const bool plain = (b >= 33 && b <= 126 && b != '=') || ((b == ' ' || b == '\t') && !last);
        const qsizetype size = plain ? 1 : 3;
        // room for the soft break's '=' unless this is the line's last piece
        const qsizetype limit = last ? kQpLine : kQpLine - 1;
        if (column + size > limit) {
            *o++ = '=';
            *o++ = '\r';
            *o++ = '\n';
            column = 0;
        }
        if (plain) {
            *o++ = static_cast<char>(b);
        } else {
            *o++ = '=';
            *o++ = kHex[b >> 4];
            *o++ = kHex[b & 0xF];
        }
        column += size;
    }
    out.truncate(o - out.constData());
    return out;
}

QByteArray base64Lines(const QByteArray& bytes) {
    const QByteArray b64 = bytes.toBase64();
    QByteArray out;
    for (qsizetype i = 0; i < b64.size(); i += 76) out += b64.mid(i, 76) + "\r\n";
    return out;
}

Entity fileEntity(const QString& fileName, const QByteArray& bytes, const QByteArray& mediaType,
                  const QByteArray& extraParameters, bool inlinePart) {
    Entity e;
    QByteArray nameParameter;
    QByteArray fileParameter;
    if (isAscii(fileName)) {
        nameParameter = "name=" + quoted(fileName);
        fileParameter = "filename=" + quoted(fileName);
    } else {
        nameParameter = "name=\"" + encodedWordsOf(fileName).join("\r\n ") + "\"";
        fileParameter = "filename*=" + extendedValue(fileName);
    }
    e.contentType = mediaType + (extraParameters.isEmpty() ? QByteArray() : "; " + extraParameters) + ";\r\n "
                    + nameParameter;
    e.headers << Header{"Content-Transfer-Encoding", "base64"}
              << Header{"Content-Disposition", (inlinePart ? "inline" : "attachment") + QByteArray(";\r\n ")
                                                   + fileParameter};
    e.body = base64Lines(bytes);
    return e;
}

QByteArray dateText(const QDateTime& date) {
    const QLocale c = QLocale::c();
    const int offset = date.offsetFromUtc() / 60;
    const int absOffset = offset < 0 ? -offset : offset;
    const QString zone = (offset < 0 ? u"-"_s : u"+"_s)
                         + u"%1%2"_s.arg(absOffset / 60, 2, 10, QChar(u'0')).arg(absOffset % 60, 2, 10, QChar(u'0'));
    return (c.toString(date, u"ddd, d MMM yyyy HH:mm:ss "_s) + zone).toLatin1();
}

QByteArray write(const QList<Header>& headers, const Entity& root, const QString& messageIdDomain,
                 const QDateTime& date) {
    QByteArray out;
    for (const Header& h : headers) out += h.name + ": " + h.value + "\r\n";
    out += "Date: " + dateText(date) + "\r\n";
    out += "Message-ID: <" + randomHex(8) + "." + QByteArray::number(date.toMSecsSinceEpoch()) + "@"
           + messageIdDomain.toLatin1() + ">\r\n";
    out += "MIME-Version: 1.0\r\n";
    writeEntity(out, root);
    if (!out.endsWith("\r\n")) out += "\r\n";
    return out;
}

}  // namespace mail::mime
