#include "Settings.h"

#include <QSettings>

using namespace Qt::StringLiterals;

namespace forms {

QString getSetting(const QString& appName, const QString& section, const QString& key, const QString& defaultValue) {
    QSettings settings(u"Lumaro"_s, appName);
    settings.beginGroup(section);
    return settings.value(key, defaultValue).toString();
}

void saveSetting(const QString& appName, const QString& section, const QString& key, const QString& value) {
    QSettings settings(u"Lumaro"_s, appName);
    settings.beginGroup(section);
    settings.setValue(key, value);
}

}  // namespace forms
