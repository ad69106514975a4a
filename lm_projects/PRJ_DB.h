#pragma once

#include "lm_projects/lm_projects_export.h"
#include "windowparts/Splitter.h"
#include "platform/db/Connection.h"

#include <QString>

// What every window of the project library shares while the library is loaded.
namespace projects {

struct LibraryState {
    QString AddrConnString;  // the book
    QString BaseConnString;  // base.mdb
    db::Connection AddrConn;  // the library's connection to the book, open while the navigator is
    int NewPrjNo = 0;         // the project the project dialog made last

    // Which tree the item chooser shows: exactly one is set before it opens.
    bool ChooserAccountMode = false;
    bool ChooserContentMode = false;
    bool ChooserFolderMode = false;
    // The chooser's choice: the chooseable node clicked last (its key and text) and the content or
    // condition set behind the node clicked last.
    QString ChosenAccountNo;
    QString ChosenAccountName;
    QString ChosenContentNo;
    QString ChosenContentName;
    QString ChosenSelectNo;
    QString ChosenFolderName;

    // The pane splitter, bound to the window activated last.
    SplitterState splitter;
};

LM_PROJECTS_EXPORT LibraryState& PRJ_DB();
SplitterState& librarySplitter();

}  // namespace projects
