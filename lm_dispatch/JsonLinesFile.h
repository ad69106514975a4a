#pragma once

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QSaveFile>
#include <QString>

// A file in the program folder holding one JSON object a line (kept results, fax lines).
namespace jsonlines {

// The objects of the file in order; none when it is missing.
inline QList<QJsonObject> read(const QString& path) {
    QList<QJsonObject> entries;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return entries;
    for (const QByteArray& line : f.readAll().split('\n')) {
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
