/*
 * Builds a Table over TextRecords, from decoded text or from a file, and names it after the file.
 */
#include "platform/sources/CsvReader.h"

#include "platform/sources/SourceFile.h"
#include "platform/sources/SourceKind.h"

#include <QFileInfo>

namespace sources {
namespace {

Table tableOf(std::shared_ptr<TextRecords> records, const QString& tableName) {
    Table table;
    table.name = tableName;
    table.text = std::move(records);
    return table;
}

}  // namespace

Table parseCsv(QString text, const QString& tableName) { return tableOf(TextRecords::fromText(text), tableName); }

QString textTableName(const QString& path) {
    const QFileInfo info(path);
    // Every path not of kind Text, a .csv or otherwise, gets "#csv"; completeBaseName drops only
    // the last suffix, so "a.b.csv" gives "a.b#csv".
    const QString suffix = kindOf(path) == Kind::Text ? QStringLiteral("#txt") : QStringLiteral("#csv");
    return info.completeBaseName() + suffix;
}

Table readTextFile(const QString& path, FileHold hold, const std::function<void()>& between,
                   const std::function<void()>& read) {
    const int fd = openSourceFile(path);
    // Errors from opening are not caught here; those from reading come back with the path before
    // their message, reason and detail kept.
    try {
        return tableOf(TextRecords::fromFile(fd, path, hold, between, read), textTableName(path));
    } catch (const SourceError& e) {
        throw SourceError(e.reason(), path + u": " + e.message(), e.detail());
    }
}

}  // namespace sources
