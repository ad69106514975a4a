/*
 * Formats the protocol trace. Sent and received bytes are split into lines, each given its
 * direction prefix and collected in pending_, which is written when it reaches 64 KiB, on flush or
 * on close. Sent lines pass through redacted, which hides passwords; from an AUTH command,
 * inChallenge_ also hides every sent line until a reply that is no challenge clears it. Body sizes
 * add up and become one summary line before the next protocol line or on close. A failed write
 * closes the file, and later calls then do nothing.
 */
#include "platform/mail/Trace.h"

#include <utility>

namespace mail {

namespace {

constexpr char kSentPrefix[] = "\r\n---> ";
constexpr char kReceivedPrefix[] = "\r\n<--- ";
constexpr QByteArrayView kHidden = "********";
constexpr qsizetype kFlushAt = 64 * 1024;

template <typename Fn>
void forEachLine(QByteArrayView bytes, Fn fn) {
    // A last line without '\n' is still passed on, and the CR before an LF is dropped: "EHLO
    // x\r\n" gives one line, "EHLO x", and no empty one after it.
    while (!bytes.isEmpty()) {
        const qsizetype end = bytes.indexOf('\n');
        QByteArrayView line = end < 0 ? bytes : bytes.first(end);
        bytes = end < 0 ? QByteArrayView() : bytes.sliced(end + 1);
        if (line.endsWith('\r')) line.chop(1);
        fn(line);
    }
}

QByteArray verbOf(QByteArrayView line) {
    const qsizetype blank = line.indexOf(' ');
    // Upper-cased, so "pass x" is hidden as well as "PASS x".
    return (blank < 0 ? line : line.first(blank)).toByteArray().toUpper();
}

}  // namespace

Trace::~Trace() { close(); }

bool Trace::open(const QString& path) {
    close();
    return file_.open(path, files::PrivateFile::Use::Truncate);
}

void Trace::close() {
    if (!isOpen()) return;
    flushBodies();
    flush();
    file_.close();
}

void Trace::sent(QByteArrayView bytes) {
    if (!isOpen()) return;
    flushBodies();
    forEachLine(bytes, [this](QByteArrayView l) { line(kSentPrefix, redacted(l)); });
}

void Trace::received(QByteArrayView bytes) {
    if (!isOpen()) return;
    flushBodies();
    forEachLine(bytes, [this](QByteArrayView l) {
        // A challenge ("334 …", "+ …") asks for more; any other reply ends the exchange.
        if (inChallenge_ && !l.startsWith("334") && !l.startsWith("+ ") && l != "+") inChallenge_ = false;
        line(kReceivedPrefix, l);
    });
}

void Trace::sentBody(qint64 size) { bodyOut_ += size; }
void Trace::receivedBody(qint64 size) { bodyIn_ += size; }

QByteArray Trace::redacted(QByteArrayView l) {
    if (inChallenge_) return kHidden.toByteArray();
    const QByteArray verb = verbOf(l);
    if (verb == "PASS") return "PASS " + kHidden.toByteArray();
    if (verb == "AUTH" || verb == "APOP") {
        inChallenge_ = verb == "AUTH";
        // Keep the mechanism or the user name; hide what follows it.
        const qsizetype first = l.indexOf(' ');
        // "APOP user digest" keeps "APOP user " and hides the rest; "AUTH LOGIN" has no second
        // blank and is kept whole, its answers then hidden through inChallenge_.
        const qsizetype second = first < 0 ? -1 : l.indexOf(' ', first + 1);
        if (second < 0) return l.toByteArray();
        return l.first(second + 1).toByteArray() + kHidden.toByteArray();
    }
    return l.toByteArray();
}

void Trace::line(const char* prefix, QByteArrayView text) {
    if (!isOpen()) return;
    pending_ += prefix;
    pending_ += text;
    if (pending_.size() >= kFlushAt) flush();
}

void Trace::flush() {
    if (!isOpen() || pending_.isEmpty()) return;
    // A trace that cannot be written is given up; the session goes on.
    if (!file_.write(std::exchange(pending_, {}))) file_.close();
}

void Trace::flushBodies() {
    const qint64 out = bodyOut_;
    const qint64 in = bodyIn_;
    // Reset before writing, so each summary is written once even when line() flushes.
    bodyOut_ = bodyIn_ = 0;
    if (out > 0) line(kSentPrefix, QByteArray("(message body, " + QByteArray::number(out) + " bytes)"));
    if (isOpen() && in > 0) line(kReceivedPrefix, QByteArray("(data, " + QByteArray::number(in) + " bytes)"));
}

}  // namespace mail
