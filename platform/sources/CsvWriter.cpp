/*
 * Writes values as comma-separated text, quoting a field only when it holds a comma, quote, CR or
 * LF.
 */
#include "platform/sources/CsvWriter.h"

#include <algorithm>

namespace sources {

void appendCsvField(QString& out, QStringView value) {
    const auto* p = reinterpret_cast<const char16_t*>(value.utf16());
    const auto* end = p + value.size();
    const auto* special = std::find_if(p, end, [](char16_t c) { return c == u',' || c == u'"' || c == u'\r' || c == u'\n'; });
    // No special character: the value goes in unchanged, so an empty value adds nothing.
    if (special == end) {
        out += value;
        return;
    }
    out += u'"';
    // Each quote doubled: a"b becomes "a""b".
    for (const QChar c : value) {
        if (c == u'"') out += u'"';
        out += c;
    }
    out += u'"';
}

void appendCsvField(QByteArray& out, QByteArrayView value) {
    const char* p = value.data();
    const char* end = p + value.size();
    const char* special = std::find_if(p, end, [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; });
    if (special == end) {
        out += value;
        return;
    }
    out += '"';
    // Byte by byte, as the UTF-16 version goes character by character.
    for (; p != end; ++p) {
        if (*p == '"') out += '"';
        out += *p;
    }
    out += '"';
}

void appendCsvRecord(QString& out, const QStringList& fields) {
    // An empty list adds nothing at all; only a list of exactly one empty field becomes the two
    // quotes.
    if (fields.size() == 1 && fields.front().isEmpty()) {
        out += QStringLiteral("\"\"");
        return;
    }
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i) out += u',';
        appendCsvField(out, fields[i]);
    }
}

QString csvRecord(const QStringList& fields) {
    QString out;
    appendCsvRecord(out, fields);
    return out;
}

}  // namespace sources
