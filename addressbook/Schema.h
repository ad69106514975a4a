#pragma once

#include <QString>
#include <QStringList>

// The address database: its twenty tables, in the order they are created, and its first rows.
namespace schema {

const QStringList& tableNames();
const QStringList& createStatements();

// INFO's row takes today's date as its one bound value.
QString infoInsert();
QString seqnoInsert();

// The n of table's column declared TEXT(n) in its create statement; 0 when there is none.
int textSize(const QString& table, const QString& column);

// Columns of ADDRESS_INFO, which the grid joins to ADDRESS: no field may take these names.
const QStringList& addressInfoColumns();

// A field id that can be an ADDRESS column and stand unquoted in the selection SQL: a letter, then
// letters, digits or '_', at most 32 characters, neither a reserved word nor an ADDRESS_INFO column.
bool isAcceptableFieldId(const QString& id);

}  // namespace schema
