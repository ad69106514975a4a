#pragma once

#include "platform/db/Catalog.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"

#include <QTemporaryDir>

// A new, empty database file in its own temporary folder.
struct TempDatabase {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("test.lmdb"));
    QString connectionString = db::makeConnectionString(path, QStringLiteral("pw"));

    TempDatabase() { db::catalog::createDatabase(connectionString); }
    db::Connection connect() const { return db::Connection(connectionString); }
};
