#pragma once

#include <QString>

// The per-user settings store: application appName, section, key, text values.
// On Linux: QSettings of organisation "Lumaro" and the application name (~/.config/Lumaro/<app>.conf).
namespace forms {

QString getSetting(const QString& appName, const QString& section, const QString& key,
                   const QString& defaultValue = QString());
void saveSetting(const QString& appName, const QString& section, const QString& key, const QString& value);

}  // namespace forms
