#pragma once

#include "lm_dataxfer/lm_dataxfer_export.h"

#include <QString>

// Address data transfer: import, merge and export of address lists. Each member is one transfer: it
// opens the library's connections to the two databases and leads the user through the transfer's
// windows, returning when they have all closed. Nothing is returned; the caller refreshes its views.
class LM_DATAXFER_EXPORT Mio {
public:
    // ConStr: the address book's connection string; BasConStr: the base database's.
    void Data_Merge(const QString& ConStr, const QString& BasConStr);
    void Data_Import(const QString& ConStr, const QString& BasConStr);
    // ex_jouken: the condition part that selects the addresses to export ("" for all of them).
    void Data_Export(const QString& ConStr, const QString& BasConStr, const QString& ex_jouken);
};
