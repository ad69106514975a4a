#include "lm_dispatch/FaxLines.h"

#include "addressbook/basCommon.h"
#include "addressbook/basSqlSendlog.h"
#include "lm_dispatch/BookFileKey.h"
#include "lm_dispatch/JsonLinesFile.h"
#include "platform/db/Connection.h"
#include "platform/files/PrivateFile.h"
#include "platform/forms/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QList>
#include <QLockFile>
#include <QSet>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace faxlines {
namespace {

// Runs of other books, in other processes, write the same file.
std::unique_ptr<QLockFile> locked() {
    auto lock = std::make_unique<QLockFile>(Path() + u".lock"_s);
    if (!lock->tryLock(10000)) return nullptr;
    return lock;
}

}  // namespace

QString Path() { return QDir(forms::programFolder()).filePath(u"fax_lines.jsonl"_s); }

bool Record(const QString& bookPath, int sendboxNo, int addressNo, const QString& line) {
    try {
        const auto lock = locked();
        if (!lock) return false;
        const QJsonObject entry{{u"book"_s, bookFileKey(bookPath)},
                                {u"sendbox"_s, sendboxNo},
                                {u"address"_s, addressNo},
                                {u"line"_s, line}};
        files::PrivateFile f;
        return f.open(Path(), files::PrivateFile::Use::Append) &&
               f.write(jsonlines::line(entry));
    } catch (const std::runtime_error&) {  // no program folder
        return false;
    }
}

QHash<int, QString> LinesOf(const QString& bookPath, int sendboxNo) {
    QHash<int, QString> lines;
    try {
        const auto lock = locked();
        const QString book = bookFileKey(bookPath);
        for (const QJsonObject& o : jsonlines::read(Path()))
            if (o[u"book"_s].toString() == book && o[u"sendbox"_s].toInt() == sendboxNo)
                lines.insert(o[u"address"_s].toInt(), o[u"line"_s].toString());
    } catch (const std::runtime_error&) {
    }
    return lines;
}

void ForgetSettled(db::Connection& c) {
    try {
        if (!QFile::exists(Path())) return;
        QSet<std::pair<int, int>> awaited;
        db::Recordset rows;
        basSqlSendlog::OpenSendlogFaxAwaitedAll(c, rows);
        for (; !rows.eof(); rows.moveNext())
            awaited.insert({basCommon::GetFieldText(rows, u"SENDBOX_NO"_s).toInt(),
                            basCommon::GetFieldText(rows, u"ADDRESS_NO"_s).toInt()});
        const auto lock = locked();
        if (!lock) return;
        const QString book = bookFileKey(c.dataSource());
        const QList<QJsonObject> entries = jsonlines::read(Path());
        // Of a row sent more than once only its last line counts.
        QList<QJsonObject> kept;
        QSet<std::pair<int, int>> seen;
        for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
            const std::pair<int, int> row{(*it)[u"sendbox"_s].toInt(), (*it)[u"address"_s].toInt()};
            const bool mine = (*it)[u"book"_s].toString() == book;
            if (mine && (!awaited.contains(row) || seen.contains(row))) continue;
            if (mine) seen.insert(row);
            kept.prepend(*it);
        }
        if (kept.size() != entries.size()) jsonlines::write(Path(), kept);
    } catch (const std::runtime_error&) {  // db::Error or no program folder: kept for the next run
    }
}

}  // namespace faxlines
