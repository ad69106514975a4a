#include "platform/sources/CsvReader.h"

#include "platform/sources/SourceKind.h"
#include "platform/text/Cp932.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

namespace sources {
namespace {

// UTF-8 text with anything beyond ASCII: many such byte runs are valid CP932 too, and would read as
// garbage without a word.
bool isUtf8Text(const QByteArray& bytes) {
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; })) return false;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(bytes);  // decodes only when made a string
    return !utf8.hasError();
}

bool isLineEnd(char16_t c) { return c == u'\n' || c == u'\r'; }

// Parses the text record by record; the first record becomes the field names.
class CsvParser {
public:
    explicit CsvParser(QStringView text) : text_(text), p_(text.utf16()), n_(text.size()) {}

    Table parse(const QString& tableName) {
        Table table;
        table.name = tableName;
        skipBlankLines();
        if (i_ >= n_) {
            table.fieldNames = QStringList{QStringLiteral("F1")};
            return table;
        }
        QStringList names;
        readRecord([&](QString&& value) { names.append(std::move(value)); });
        for (qsizetype k = 0; k < names.size(); ++k)
            if (names[k].isEmpty()) names[k] = u'F' + QString::number(k + 1);
        table.fieldNames = names;
        const qsizetype width = names.size();
        // One line per record is the usual case: reserving for it spares the vector's regrowth.
        const auto lines = std::count(p_ + i_, p_ + n_, u'\n') + 1;
        table.values.reserve(size_t(lines * width));

        while (true) {
            skipBlankLines();
            if (i_ >= n_) break;
            qsizetype column = 0;
            readRecord([&](QString&& value) {
                if (column++ < width) table.values.emplace_back(value.isEmpty() ? QVariant() : QVariant(std::move(value)));
            });
            for (; column < width; ++column) table.values.emplace_back();  // a short line: Null to the end
        }
        return table;
    }

private:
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

    QString readField() {
        if (i_ < n_ && p_[i_] == u'"') return readQuoted();
        const qsizetype start = i_;
        while (i_ < n_) {
            const char16_t c = p_[i_];
            if (c == u',' || c == u'\r' || c == u'\n') break;
            ++i_;
        }
        return start == i_ ? QString() : text_.mid(start, i_ - start).toString();
    }

    QString readQuoted() {
        const qsizetype open = i_;
        ++i_;
        qsizetype start = i_;
        QString value;
        while (true) {
            const char16_t* q = std::find(p_ + i_, p_ + n_, u'"');
            if (q == p_ + n_) {
                throw SourceError(SourceError::Reason::Damaged,
                                  QStringLiteral("閉じられていない引用符があります (%1 文字目)").arg(open + 1));
            }
            const qsizetype at = q - p_;
            if (at + 1 < n_ && p_[at + 1] == u'"') {  // "" stands for one quote
                value.append(text_.mid(start, at + 1 - start));
                i_ = at + 2;
                start = i_;
                continue;
            }
            if (value.isEmpty()) value = text_.mid(start, at - start).toString();
            else value.append(text_.mid(start, at - start));
            i_ = at + 1;
            break;
        }
        // Anything between the closing quote and the next comma belongs to the value as written.
        const qsizetype rest = i_;
        while (i_ < n_ && p_[i_] != u',' && !isLineEnd(p_[i_])) ++i_;
        if (i_ > rest) value.append(text_.mid(rest, i_ - rest));
        return value;
    }

    QStringView text_;
    const char16_t* p_;
    qsizetype n_;
    qsizetype i_ = 0;
};

}  // namespace

Table parseCsv(QStringView text, const QString& tableName) { return CsvParser(text).parse(tableName); }

QString textTableName(const QString& path) {
    const QFileInfo info(path);
    const QString suffix = kindOf(path) == Kind::Text ? QStringLiteral("#txt") : QStringLiteral("#csv");
    return info.completeBaseName() + suffix;
}

Table readTextFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile())
        throw SourceError(SourceError::Reason::Missing, QStringLiteral("%1: ファイルがありません").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SourceError(SourceError::Reason::Unreadable,
                          QStringLiteral("%1: 読み込めません (%2)").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw SourceError(SourceError::Reason::Unreadable,
                          QStringLiteral("%1: 読み込めません (%2)").arg(path, file.errorString()));
    const std::optional<QString> text = isUtf8Text(bytes) ? std::nullopt : text::decodeCp932(bytes);
    if (!text)
        throw SourceError(SourceError::Reason::NotCp932,
                          QStringLiteral("%1: Shift-JIS (CP932) のテキストではありません").arg(path));
    try {
        return parseCsv(*text, textTableName(path));
    } catch (const SourceError& e) {
        throw SourceError(e.reason(), path + u": " + e.message());
    }
}

}  // namespace sources
