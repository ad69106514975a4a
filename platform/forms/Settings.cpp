#include "platform/forms/Settings.h"

#include <QRegularExpression>
#include <QSettings>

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

void saveSetting(const QString& appName, const QString& section, const QString& key, const QString& value) {
    QSettings settings(u"Lumaro"_s, appName);
    settings.beginGroup(section);
    settings.setValue(key, value);
}

}  // namespace forms
