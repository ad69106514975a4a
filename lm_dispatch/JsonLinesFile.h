#pragma once

#include "platform/files/RegularFile.h"
#include "platform/files/WholeFile.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <atomic>
#include <optional>

// A file in the program folder holding one JSON object a line (kept results, fax lines).
namespace jsonlines {

// Beyond this the file is refused rather than read: the records are tidied after each run and stay far
// below it, and anything larger (a link to a device, a stray huge file) would read without end.
inline constexpr qsizetype kMaxBytes = 64 << 20;

// The objects of the file in order; none when it is missing. A file that cannot be read (no regular file, a
// link, beyond kMaxBytes) is none of them: nullopt, with why ("<file>（<reason>）") for a message and what
// kept it from being read in fault. Once callOff is raised the reading ends: nullopt, why left as it was.
inline std::optional<QList<QJsonObject>> read(const QString& path, QString* why = nullptr,
                                              files::OpenFault* fault = nullptr,
                                              const std::atomic<bool>* callOff = nullptr) {
    QList<QJsonObject> entries;
    files::OpenFault refused = files::OpenFault::None;
    int error = 0;
    const std::optional<QByteArray> bytes =
        files::readWholeRegularFile(path, kMaxBytes, files::Links::Refuse, &refused, &error);
    if (fault) *fault = refused;
    if (!bytes) {
        if (refused == files::OpenFault::Missing) return entries;
        if (why) *why = path + u'（' + files::faultText(refused, error, kMaxBytes) + u'）';
        return std::nullopt;
    }
    for (const QByteArray& line : bytes->split('\n')) {
        if (callOff && *callOff) return std::nullopt;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (!o.isEmpty()) entries << o;
    }
    return entries;
}

// One object as its line.
inline QByteArray line(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n'; }

// The objects as the file holds them.
inline QByteArray lines(const QList<QJsonObject>& entries) {
    QByteArray bytes;
    for (const QJsonObject& o : entries) bytes += line(o);
    return bytes;
}

// Replaces the file whole (mode 0600); no objects remove it. The old file stays as it was unless every byte
// of the new one is on disk: false then, why saying why ("ディスクの空きが足りません", the system's text).
inline bool write(const QString& path, const QList<QJsonObject>& entries, QString* why = nullptr) {
    if (entries.isEmpty()) {
        QFile file(path);
        if (!file.exists() || file.remove()) return true;
        if (why) *why = file.errorString();
        return false;
    }
    return files::replaceWhole(path, lines(entries), files::Replaced::Private, why);
}

}  // namespace jsonlines
