#pragma once

#include "platform/files/RegularFile.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QSaveFile>
#include <QString>

#include <optional>

// A file in the program folder holding one JSON object a line (kept results, fax lines).
namespace jsonlines {

// Beyond this the file is refused rather than read: the records are tidied after each run and stay far
// below it, and anything larger (a link to a device, a stray huge file) would read without end.
inline constexpr qsizetype kMaxBytes = 64 << 20;

// The objects of the file in order; none when it is missing. A file that cannot be read (no regular file, a
// link, beyond kMaxBytes) is none of them: nullopt, with why ("<file>（<reason>）") for a message.
inline std::optional<QList<QJsonObject>> read(const QString& path, QString* why = nullptr) {
    QList<QJsonObject> entries;
    files::OpenFault fault = files::OpenFault::None;
    int error = 0;
    const std::optional<QByteArray> bytes =
        files::readWholeRegularFile(path, kMaxBytes, files::Links::Refuse, &fault, &error);
    if (!bytes) {
        if (fault == files::OpenFault::Missing) return entries;
        if (why) *why = path + u'（' + files::faultText(fault, error, kMaxBytes) + u'）';
        return std::nullopt;
    }
    for (const QByteArray& line : bytes->split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (!o.isEmpty()) entries << o;
    }
    return entries;
}

// One object as its line.
inline QByteArray line(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n'; }

// Replaces the file whole (mode 0600); no objects remove it. False when it cannot be written.
inline bool write(const QString& path, const QList<QJsonObject>& entries) {
    if (entries.isEmpty()) return !QFile::exists(path) || QFile::remove(path);
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    for (const QJsonObject& o : entries) f.write(line(o));
    return f.commit();
}

}  // namespace jsonlines
