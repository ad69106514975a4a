#pragma once

#include "lm_dbbuild/lm_dbbuild_export.h"

#include <QString>
#include <QStringList>

// The address database: its twenty tables, in the order they are created, and its first rows.
namespace schema {

LM_DBBUILD_EXPORT const QStringList& tableNames();
LM_DBBUILD_EXPORT const QStringList& createStatements();

// INFO's row takes today's date as its one bound value.
LM_DBBUILD_EXPORT QString infoInsert();
LM_DBBUILD_EXPORT QString seqnoInsert();

// The n of table's column declared TEXT(n) in its create statement; 0 when there is none.
LM_DBBUILD_EXPORT int textSize(const QString& table, const QString& column);

// Columns of ADDRESS_INFO, which the grid joins to ADDRESS: no field may take these names.
LM_DBBUILD_EXPORT const QStringList& addressInfoColumns();

// A field id that can be an ADDRESS column and stand unquoted in the selection SQL: a letter, then
// letters, digits or '_', at most 32 characters, neither a reserved word nor an ADDRESS_INFO column.
LM_DBBUILD_EXPORT bool isAcceptableFieldId(const QString& id);

}  // namespace schema
