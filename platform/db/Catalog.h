#pragma once

#include "platform/db/JetTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace db {

class Connection;

// The catalogue: what the builder needs of a file's tables, read back from the file itself.
namespace catalog {

// Creates an empty database file from a connection string's Data Source, readable and writable by its
// owner only (0600). Fails when the file exists or cannot be written.
void createDatabase(const QString& connectionString);

// Jet needs a property set before nullable text columns take ''. Here every nullable TEXT and MEMO
// column already takes it and NOT NULL ones refuse it, so there is nothing to change.
void allowZeroLengthAll(Connection& c);

QStringList tables(Connection& c);  // in creation order
QList<JetColumn> columns(Connection& c, const QString& table);
// The n of a TEXT(n) column (characters, as its CHECK counts them); 0 when the table has no such text column.
int textSize(Connection& c, const QString& table, const QString& column);

struct Key {
    bool primary = false;  // PRIMARY KEY, else UNIQUE
    QStringList columns;
};
QList<Key> keys(Connection& c, const QString& table);

}  // namespace catalog
}  // namespace db
