#include "platform/forms/Settings.h"

#include "platform/files/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace forms {

QString getSetting(const QString& appName, const QString& section, const QString& key, const QString& defaultValue) {
    QSettings settings(u"Lumaro"_s, appName);
    settings.beginGroup(section);
    return settings.value(key, defaultValue).toString();
}

QStringList getSettingList(const QString& appName, const QString& section, const QString& key) {
    QSettings settings(u"Lumaro"_s, appName);
    settings.beginGroup(section);
    const QVariant value = settings.value(key);
    static const QRegularExpression separators(uR"([,\s]+)"_s);
    const QStringList items = value.typeId() == QMetaType::QStringList ? value.toStringList()
                                                                         : value.toString().split(separators);
    QStringList out;
    for (const QString& item : items)
        if (const QString name = item.trimmed(); !name.isEmpty()) out << name;
    return out;
}

namespace {

QString besideName(const QString& file, const QString& what) {
    return file + u'.' + what + u'-' + QString::number(QRandomGenerator::system()->generate64(), 36);
}

// Whether the file on the disk holds exactly these values: read under a name of its own, which QSettings has
// never kept in memory.
bool holds(const QString& file, const QMap<QString, QVariant>& expected) {
    const QString look = besideName(file, u"check"_s);
    // A copy where the folder takes no hard link (a home on some shares): the bytes on the disk all the same.
    if (::link(QFile::encodeName(file).constData(), QFile::encodeName(look).constData()) != 0 && !QFile::copy(file, look))
        return false;
    bool same = false;
    {
        const QSettings onDisk(look, QSettings::IniFormat);
        const QStringList keys = onDisk.allKeys();
        same = onDisk.status() == QSettings::NoError && keys.size() == expected.size() &&
               std::all_of(keys.begin(), keys.end(), [&](const QString& key) {
                   return expected.contains(key) && onDisk.value(key) == expected.value(key);
               });
    }
    ::unlink(QFile::encodeName(look).constData());
    return same;
}

struct timespec modifiedAt(const QString& file, qint64* size) {
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0) return {};
    *size = st.st_size;
    return st.st_mtim;
}

}  // namespace

// QSettings replaces its file through a QSaveFile, which renames a file that a full disk cut short (even an
// empty one) over the settings and says nothing, and keeps what it could not write in memory as if written.
// So the settings are written by QSettings into a draft beside them, read back from the disk, and only then
// put in their place whole; the settings themselves are never written by QSettings.
bool saveSettings(const QString& appName, const QString& section, const QList<std::pair<QString, QString>>& values,
                  QString* why) {
    QString file;
    QMap<QString, QVariant> expected;
    {
        const QSettings current(u"Lumaro"_s, appName);
        file = current.fileName();
        for (const QString& key : current.allKeys()) expected.insert(key, current.value(key));
    }
    for (const auto& [key, value] : values) expected.insert(section + u'/' + key, value);
    const QString folder = QFileInfo(file).absolutePath();
    QDir().mkpath(folder);
    const QString draft = besideName(file, u"draft"_s);
    bool written = false;  // as QSettings says
    {
        QSettings writing(draft, QSettings::IniFormat);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) writing.setValue(it.key(), it.value());
        writing.sync();
        written = writing.status() == QSettings::NoError;
    }
    QByteArray bytes;
    if (QFile f(draft); written && holds(draft, expected) && f.open(QIODevice::ReadOnly)) bytes = f.readAll();
    if (bytes.isEmpty() && why) {
        // QSettings keeps no error of its own: the same write, tried while a cut draft still takes its room on
        // the disk, says why (the new file needs about the old one's room and the new values').
        qint64 needed = QFileInfo(file).size();
        for (const auto& [key, value] : values) needed += key.toUtf8().size() + value.toUtf8().size() + 2;
        *why = files::whyNotWritten(draft, needed);
    }
    QFile::remove(draft);
    if (bytes.isEmpty()) return false;
    qint64 oldSize = -1;
    const struct timespec old = modifiedAt(file, &oldSize);
    if (!files::replaceWhole(file, bytes, files::Replaced::AsBefore, why)) return false;
    // QSettings reads a file again only when its size or time (to the millisecond) has changed.
    qint64 newSize = -1;
    const struct timespec now = modifiedAt(file, &newSize);
    if (newSize == oldSize && now.tv_sec == old.tv_sec && now.tv_nsec / 1000000 == old.tv_nsec / 1000000) {
        struct timespec later[2] = {{0, UTIME_OMIT}, old};
        later[1].tv_nsec += 1000000;
        if (later[1].tv_nsec >= 1000000000) {
            later[1].tv_sec += 1;
            later[1].tv_nsec -= 1000000000;
        }
        ::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), later, 0);
    }
    return true;
}

bool saveSetting(const QString& appName, const QString& section, const QString& key, const QString& value, QString* why) {
    return saveSettings(appName, section, {{key, value}}, why);
}

}  // namespace forms
