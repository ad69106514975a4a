#pragma once

#include "lm_condedit/lm_condedit_export.h"

#include <QString>

// The address folders and condition sets of a book, for the main window's commands. Each method
// opens its own connection with CONNECT_STRING and closes it before it returns; dialogs are modal.
class LM_CONDEDIT_EXPORT folderClass {
public:
    QString CONNECT_STRING;
    QString FINAL_TITLE;  // the title OK stored; "" after Cancel or when no dialog was shown
    int FINAL_NO = 0;     // the folder created or renamed, or the condition set stored
    int SELECT_NO = 0;    // the condition set's number after SetCond (drawn even when cancelled)

    void CreateFolder(int parent);
    void UpdateFolder(int current);
    void DeleteFolder(int current);
    // Creates a condition set under folder (or root) current, or changes condition set current.
    void SetCond(int current);
    void DeleteCond(int current);
};
