#include "DatabasePassword.h"

#include <QSettings>

using namespace Qt::StringLiterals;

QString databasePassword() {
    // The value every existing book and base.mdb were made with.
    static const QString kShipped = u"tqbrmuxopa"_s;
    QSettings settings(u"Lumaro"_s, u"Lumaro"_s);
    return settings.value(u"Settings/DatabasePassword"_s, kShipped).toString();
}
