#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// The per-user settings store: application appName, section, key, text values.
// On Linux: QSettings of organisation "Lumaro" and the application name (~/.config/Lumaro/<app>.conf).
namespace forms {

QString getSetting(const QString& appName, const QString& section, const QString& key,
                   const QString& defaultValue = QString());
// A list of names: the configuration file's "a, b" (which QSettings reads as a list) or one text of names
// parted by commas or blanks. Empty items are dropped.
QStringList getSettingList(const QString& appName, const QString& section, const QString& key);
// Stores the values in the section at once. The settings file is replaced whole; a disk that cannot take
// the new one (full, a quota, read-only, failing) leaves it as it was: false then, why saying why
// ("ディスクの空きが足りません", "書き込めません: " and the system's text).
bool saveSettings(const QString& appName, const QString& section, const QList<std::pair<QString, QString>>& values,
                  QString* why = nullptr);
bool saveSetting(const QString& appName, const QString& section, const QString& key, const QString& value,
                 QString* why = nullptr);

}  // namespace forms
