#pragma once

#include "lm_projects/lm_projects_export.h"

#include <QString>

// The sending projects, for the main window's project command.
class LM_PROJECTS_EXPORT project_admin {
public:
    // Keeps the book's and base.mdb's connection strings and shows the project navigator modally;
    // returns when it closes.
    void Show_Prj(QString constr, QString baseconstr);
};
