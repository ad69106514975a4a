#pragma once

#include <QList>
#include <QString>

namespace db {
class Connection;
}

// The field templates of the base database (TEMP_FIELD) as the wizard's tree shows them.
namespace templatetree {

struct TemplateNode {
    QString key;        // FIELD_NO
    QString parentKey;  // the node it hangs under: P_FIELD_NO, or "0" (the root) when that is no node
    QString text;       // FIELD_NAME
    QString picture;    // "close" for a folder; "f2" for a built-in item, else "f1"
};

// Folders (in P_FIELD_NO, FIELD_NO order), then items (in P_FIELD_NO, SORTBY, FIELD_NO order).
QList<TemplateNode> read(db::Connection& base);

// The nodes in an order that adds each after its parent, brothers in their given order. A folder
// moved under a folder numbered after it still shows; a node whose parent is missing, or that sits
// in a loop of parents, goes under the root, so that every row shows. Keys used twice, and "0",
// keep their first node only.
QList<TemplateNode> placed(const QList<TemplateNode>& nodes);

}  // namespace templatetree
