#include "addressbook/DatabasePassword.h"

#include "platform/forms/Settings.h"

using namespace Qt::StringLiterals;

QString databasePassword() {
    // The value every existing book and base.mdb were made with.
    static const QString kShipped = u"tqbrmuxopa"_s;
    return forms::getSetting(u"Lumaro"_s, u"Settings"_s, u"DatabasePassword"_s, kShipped);
}
