#include "platform/sources/CsvReader.h"

#include "platform/sources/SourceFile.h"
#include "platform/sources/SourceKind.h"
#include "platform/text/Cp932.h"

#include <QFileInfo>
#include <QVarLengthArray>

#include <algorithm>

namespace sources {
namespace {

// UTF-8 text with anything beyond ASCII: many such byte runs are valid CP932 too, and would read as
// garbage without a word.
bool isUtf8Text(const QByteArray& bytes) {
    bool beyondAscii = false;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        beyondAscii = true;
        int follow = 0;
        if (c >= 0xC2 && c <= 0xDF) follow = 1;
        else if (c >= 0xE0 && c <= 0xEF) follow = 2;
        else if (c >= 0xF0 && c <= 0xF4) follow = 3;
        else return false;
        for (int k = 1; k <= follow; ++k)
            if (i + k >= n || (p[i + k] & 0xC0) != 0x80) return false;
        i += follow + 1;
    }
    return beyondAscii;
}

bool isLineEnd(char16_t c) { return c == u'\n' || c == u'\r'; }

// Parses the text record by record; the first record becomes the field names. Values stay slices of
// the text; only those whose quotes must be taken out are copied.
class CsvParser {
public:
    explicit CsvParser(Table& table) : t_(table), p_(reinterpret_cast<const char16_t*>(table.text.constData())), n_(table.text.size()) {}

    void parse() {
        skipBlankLines();
        if (i_ >= n_) {
            t_.fieldNames = QStringList{QStringLiteral("F1")};
            return;
        }
        QStringList names;
        readRecord([&](const Table::Cell& c) { names.append(textOf(c)); });
        for (qsizetype k = 0; k < names.size(); ++k)
            if (names[k].isEmpty()) names[k] = u'F' + QString::number(k + 1);
        t_.fieldNames = names;
        const qsizetype width = names.size();
        // One line per record is the usual case: reserving for it spares the vectors' regrowth. A line
        // keeps only the values it has (at most one per name); the rest of a short line is Null.
        const auto lines = std::count(p_ + i_, p_ + n_, u'\n') + 1;
        t_.recordEnds.reserve(size_t(lines));

        while (true) {
            skipBlankLines();
            if (i_ >= n_) break;
            qsizetype column = 0;
            readRecord([&](const Table::Cell& c) {
                if (column++ < width) t_.cells.push_back(c);
            });
            t_.recordEnds.push_back(qsizetype(t_.cells.size()));
        }
    }

private:
    QString textOf(const Table::Cell& c) const {
        if (c.length < 0) return {};
        return c.start >= 0 ? t_.text.mid(c.start, c.length) : t_.unquoted.mid(-c.start - 1, c.length);
    }

    void skipBlankLines() {
        while (i_ < n_ && isLineEnd(p_[i_])) ++i_;
    }

    template <typename Sink>
    void readRecord(Sink&& sink) {
        while (true) {
            sink(readField());
            if (i_ < n_ && p_[i_] == u',') {
                ++i_;
                continue;
            }
            // End of the line (or of the text): CR LF, LF or CR.
            if (i_ < n_ && p_[i_] == u'\r') ++i_;
            if (i_ < n_ && p_[i_] == u'\n') ++i_;
            return;
        }
    }

    Table::Cell readField() {
        if (i_ < n_ && p_[i_] == u'"') return readQuoted();
        const qsizetype start = i_;
        while (i_ < n_) {
            const char16_t c = p_[i_];
            if (c == u',' || c == u'\r' || c == u'\n') break;
            ++i_;
        }
        return start == i_ ? Table::Cell{} : Table::Cell{start, i_ - start};
    }

    Table::Cell readQuoted() {
        const qsizetype open = i_;
        ++i_;
        qsizetype start = i_;
        // Slices of the text that make the value; more than one only around doubled quotes.
        QVarLengthArray<std::pair<qsizetype, qsizetype>, 2> parts;
        while (true) {
            const char16_t* q = std::find(p_ + i_, p_ + n_, u'"');
            if (q == p_ + n_) {
                throw SourceError(SourceError::Reason::Damaged,
                                  QStringLiteral("閉じられていない引用符があります (%1 文字目)").arg(open + 1));
            }
            const qsizetype at = q - p_;
            if (at + 1 < n_ && p_[at + 1] == u'"') {  // "" stands for one quote
                parts.append({start, at + 1 - start});
                i_ = at + 2;
                start = i_;
                continue;
            }
            parts.append({start, at - start});
            i_ = at + 1;
            break;
        }
        // Anything between the closing quote and the next comma belongs to the value as written.
        const qsizetype rest = i_;
        while (i_ < n_ && p_[i_] != u',' && !isLineEnd(p_[i_])) ++i_;
        if (i_ > rest) parts.append({rest, i_ - rest});

        qsizetype length = 0;
        for (const auto& part : parts) length += part.second;
        if (length == 0) return {};
        if (parts.size() == 1) return {parts[0].first, parts[0].second};
        const qsizetype at = t_.unquoted.size();
        for (const auto& part : parts) t_.unquoted.append(QStringView(t_.text).mid(part.first, part.second));
        return {-at - 1, length};
    }

    Table& t_;
    const char16_t* p_;
    qsizetype n_;
    qsizetype i_ = 0;
};

}  // namespace

Table parseCsv(QString text, const QString& tableName) {
    Table table;
    table.name = tableName;
    table.text = std::move(text);
    CsvParser(table).parse();
    return table;
}

QString textTableName(const QString& path) {
    const QFileInfo info(path);
    const QString suffix = kindOf(path) == Kind::Text ? QStringLiteral("#txt") : QStringLiteral("#csv");
    return info.completeBaseName() + suffix;
}

Table readTextFile(const QString& path) {
    const QByteArray bytes = readSourceFile(path);
    std::optional<QString> text = isUtf8Text(bytes) ? std::nullopt : text::decodeCp932(bytes);
    if (!text)
        throw SourceError(SourceError::Reason::NotCp932,
                          QStringLiteral("%1: Shift-JIS (CP932) のテキストではありません").arg(path));
    try {
        return parseCsv(std::move(*text), textTableName(path));
    } catch (const SourceError& e) {
        throw SourceError(e.reason(), path + u": " + e.message(), e.detail());
    }
}

}  // namespace sources
