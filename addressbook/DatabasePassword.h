#pragma once

#include <QString>

// The database password that every connection string carries: a setting ("Settings/DatabasePassword"),
// never a constant in the code. Only connection strings hold it; it is never logged or shown.
QString databasePassword();
