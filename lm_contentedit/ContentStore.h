#pragma once

#include "lm_contentedit/lm_contentedit_export.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace db {
class Connection;
}

// The rows of the content library: C_FOLDER (folders 'F' and items 'C'), CONTENT and ATTACH, their
// numbering from SEQNO, and the files of an item. No windows; every value is bound.
namespace contentstore {

struct Node {
    int folderNo = 0;  // C_FOLDER_NO, the tree key
    int parentNo = 0;  // 0 = under the root
    QString kind;      // "F" folder, "C" item
    QString name;
    int contentNo = 0;  // 0 for a folder
};

struct Parts {  // which parts of an item hold something (Null counts as empty)
    bool text = false;
    bool html = false;
    bool doc = false;
};

// Names are 1 to 100 characters.
inline constexpr int kMaxName = 100;

// The children of a node in C_FOLDER_NO order; the node itself, if it has a row.
LM_CONTENTEDIT_EXPORT QList<Node> children(db::Connection& c, int parent);
LM_CONTENTEDIT_EXPORT std::optional<Node> node(db::Connection& c, int folderNo);

// The kind suffix of an item's label, "[テキスト/HTML]" and the like, from its CONTENT row ("" when the
// row holds nothing or is missing).
LM_CONTENTEDIT_EXPORT QString kindSuffix(db::Connection& c, int contentNo);

// The numbers a new folder or item takes, with the counters raised, in one transaction.
LM_CONTENTEDIT_EXPORT int createFolder(db::Connection& c, int parent, const QString& name);
struct Item {
    int folderNo = 0;
    int contentNo = 0;
};
LM_CONTENTEDIT_EXPORT Item createItem(db::Connection& c, int parent, const QString& name, QDate today = QDate::currentDate());
LM_CONTENTEDIT_EXPORT void rename(db::Connection& c, int folderNo, const QString& name);

// The highest attachment group plus one; 1 when there is none.
LM_CONTENTEDIT_EXPORT int next_attach_no(db::Connection& c);

// Copies an item beside itself: a new C_FOLDER row with its name, kind and parent, a new CONTENT row with
// its texts, copies of its Word and page-editor files and a copy of its attachment rows (the attached
// files stay shared). One transaction: the node row is written only after its content row, and a failure
// leaves no row, no counter raised and no new file.
LM_CONTENTEDIT_EXPORT Item copyItem(db::Connection& c, int folderNo, const QDateTime& now = QDateTime::currentDateTime());

// Deletes a node with everything below it: its C_FOLDER rows, the items' CONTENT rows and attachment rows,
// in one transaction; then the items' own files (never the attached ones). Returns how many nodes went.
LM_CONTENTEDIT_EXPORT int deleteTree(db::Connection& c, int folderNo);

// The parts of an item's content; nullopt when the row is missing.
LM_CONTENTEDIT_EXPORT std::optional<Parts> parts(db::Connection& c, int contentNo);
// Empties the chosen parts of the item's content (the files stay); nothing chosen runs nothing.
LM_CONTENTEDIT_EXPORT void clearParts(db::Connection& c, int folderNo, const Parts& which);

}  // namespace contentstore
