#pragma once

#include <QString>
#include <QStringList>

// The per-user settings store: application appName, section, key, text values.
// On Linux: QSettings of organisation "Lumaro" and the application name (~/.config/Lumaro/<app>.conf).
namespace forms {

QString getSetting(const QString& appName, const QString& section, const QString& key,
                   const QString& defaultValue = QString());
// A list of names: the configuration file's "a, b" (which QSettings reads as a list) or one text of names
// parted by commas or blanks. Empty items are dropped.
QStringList getSettingList(const QString& appName, const QString& section, const QString& key);
void saveSetting(const QString& appName, const QString& section, const QString& key, const QString& value);

}  // namespace forms
