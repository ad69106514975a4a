/*
 * Keeps one process-wide table from id to text, which setStringTable replaces whole and
 * loadResString looks up.
 */
#include "platform/forms/StringTable.h"

namespace forms {
namespace {

QHash<int, QString>& table() {
    static QHash<int, QString> strings;
    return strings;
}

}  // namespace

void setStringTable(const QHash<int, QString>& strings) { table() = strings; }

bool loadResString(int id, QString* text) {
    const auto found = table().constFind(id);
    if (found == table().cend()) return false;
    // A null text only asks whether the id exists.
    if (text) *text = *found;
    return true;
}

}  // namespace forms
