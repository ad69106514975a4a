/*
 * Reads and writes the key=value text: parse splits it into pairs, set keeps one pair per key
 * ignoring case, and toString writes them back with a value quoted wherever parsing would
 * otherwise trim it, split it or read it as quoted, so parsing the written text gives the same
 * values.
 */
#include "platform/db/ConnectionString.h"

#include "platform/db/Error.h"

namespace db {
namespace {

// Unquoted values are trimmed and end at the next ';', so outer blanks and separators must be
// quoted; an empty value is written bare, as "key=".
bool needsQuotes(const QString& v) {
    if (v.isEmpty()) return false;
    if (v.front().isSpace() || v.back().isSpace()) return true;
    return v.contains(u';') || v.contains(u'=') || v.contains(u'"') || v.contains(u'\'');
}

QString quoted(const QString& v) {
    QString out = v;
    out.replace(u'"', QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

}  // namespace

ConnectionString ConnectionString::parse(const QString& text) {
    ConnectionString cs;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype eq = text.indexOf(u'=', i);
        const qsizetype semi = text.indexOf(u';', i);
        // No '=' before the next ';', or none at all: this part is no pair, like the empty part in
        // "a=1;;b=2".
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            // A part without '=' holds nothing; only blanks may stand there.
            const qsizetype end = semi < 0 ? n : semi;
            if (!text.mid(i, end - i).trimmed().isEmpty()) throw Error(QStringLiteral("接続文字列が正しくありません"));
            i = end + 1;
            continue;
        }
        const QString key = text.mid(i, eq - i).trimmed();
        i = eq + 1;
        while (i < n && text[i] == u' ') ++i;
        QString value;
        // A value whose first non-blank character is a quote runs to the matching quote; a doubled
        // quote inside stands for one, so 'it''s' reads as it's.
        if (i < n && (text[i] == u'"' || text[i] == u'\'')) {
            const QChar q = text[i++];
            bool closed = false;
            while (i < n) {
                if (text[i] == q) {
                    if (i + 1 < n && text[i + 1] == q) {
                        value += q;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value += text[i++];
            }
            if (!closed) throw Error(QStringLiteral("接続文字列が正しくありません"));
            while (i < n && text[i] == u' ') ++i;
            // After the closing quote only blanks may come before the ';' or the end; the ++i that
            // follows steps over that ';'.
            if (i < n && text[i] != u';') throw Error(QStringLiteral("接続文字列が正しくありません"));
            ++i;
        } else {
            const qsizetype end = semi < 0 ? n : semi;
            value = text.mid(i, end - i).trimmed();
            i = end + 1;
        }
        // A repeated key keeps its first spelling and place and takes the last value; a part with
        // an empty key is dropped.
        if (!key.isEmpty()) cs.set(key, value);
    }
    return cs;
}

QString ConnectionString::value(const QString& key) const {
    for (const Pair& p : pairs_)
        if (p.first.compare(key, Qt::CaseInsensitive) == 0) return p.second;
    return {};
}

bool ConnectionString::contains(const QString& key) const {
    for (const Pair& p : pairs_)
        if (p.first.compare(key, Qt::CaseInsensitive) == 0) return true;
    return false;
}

void ConnectionString::set(const QString& key, const QString& value) {
    for (Pair& p : pairs_) {
        if (p.first.compare(key, Qt::CaseInsensitive) == 0) {
            p.second = value;
            return;
        }
    }
    pairs_.append({key, value});
}

QString ConnectionString::toString() const {
    QStringList parts;
    for (const Pair& p : pairs_) parts << p.first + u'=' + (needsQuotes(p.second) ? quoted(p.second) : p.second);
    return parts.join(u';');
}

QString makeConnectionString(const QString& path, const QString& password) {
    ConnectionString cs;
    cs.set(QStringLiteral("Provider"), QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    cs.set(QStringLiteral("Data Source"), path);
    cs.set(QStringLiteral("Jet OLEDB:Database Password"), password);
    return cs.toString();
}

}  // namespace db
