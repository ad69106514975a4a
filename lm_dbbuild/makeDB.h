#pragma once

#include "lm_dbbuild/lm_dbbuild_export.h"

#include <QString>

// The address database builder, for the main window's create command.
class LM_DBBUILD_EXPORT makeDB {
public:
    // Shows the creation wizard modally on filename: a new book when the file does not exist, else
    // new fields for that book. filePass is the database password, base_conn the base database's
    // connection string (its field templates). Nothing is reported back.
    void CreateDatabase(const QString& filename, const QString& filePass, const QString& base_conn);
};
