#pragma once

#include <QHash>
#include <QString>

// The program's string table: texts by numeric id.
namespace forms {

void setStringTable(const QHash<int, QString>& strings);
// The text of id; false (and text unchanged) when the table has no such id.
bool loadResString(int id, QString* text);

}  // namespace forms
