#pragma once

#include "lm_condedit/lm_condedit_export.h"

#include <QString>

#include <optional>

namespace db {
class Connection;
}

// The FOLDER rows of address folders and condition sets: a tree by P_FOLDER_NO, 0 being the root.
namespace folderrows {

struct Folder {
    int folderNo = 0;
    QString name;
    QString comment;
};

LM_CONDEDIT_EXPORT std::optional<Folder> find(db::Connection& c, int folderNo);

// A new folder under parent: its number is the FOLDER counter plus one (1 without a counter row),
// and the counter then holds that number. Returns the number.
LM_CONDEDIT_EXPORT int create(db::Connection& c, int parent, const QString& name, const QString& comment);
LM_CONDEDIT_EXPORT void rename(db::Connection& c, int folderNo, const QString& name, const QString& comment);

// Deletes the node with its whole subtree and the condition rows of every condition set in it,
// in one transaction: a failure part-way deletes nothing.
LM_CONDEDIT_EXPORT void deleteFolder(db::Connection& c, int folderNo);
// Deletes a condition set's row and its condition rows, in one transaction. A missing row deletes nothing.
LM_CONDEDIT_EXPORT void deleteCond(db::Connection& c, int folderNo);

}  // namespace folderrows
