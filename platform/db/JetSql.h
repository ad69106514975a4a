#pragma once

#include <QString>
#include <QStringList>

// The one place where the Jet dialect the system writes becomes SQLite. See README.md.
namespace db::jet {

// The SQLite statements that carry out one Jet statement (a CREATE TABLE or ALTER TABLE gives
// several: the table and its triggers). Throws db::Error on what Jet would refuse.
QStringList translate(const QString& sql);

// True for statements whose translation may be prepared once and reused.
bool isCacheable(const QString& sql);

}  // namespace db::jet
