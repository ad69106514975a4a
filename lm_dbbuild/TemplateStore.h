#pragma once

#include <QString>

#include "lm_dbbuild/lm_dbbuild_export.h"

namespace db {
class Connection;
}

// The writes of the template editor on TEMP_FIELD. Every value is bound; keys and sort numbers are
// integers. Throws db::Error when a statement fails.
namespace templatestore {

struct TemplateItem {
    QString id;    // FIELD_ID
    QString name;  // FIELD_NAME
    QString attr;  // FieldAttr code
    QString size;  // FIELD_SIZE, "" for none
    QString ime;   // ImeFlag code, "" for none
};

// The folder a new item goes into when the node `chosen` is chosen: the node itself when it is a
// folder (or the root, 0), else the folder of that item.
LM_DBBUILD_EXPORT int parentFor(db::Connection& base, int chosen);

// Adds a folder under parent (0: the root) and returns its FIELD_NO. Folders get no SORTBY.
LM_DBBUILD_EXPORT int addFolder(db::Connection& base, int parent, const QString& name);
// Adds an item at the end of parent and returns its FIELD_NO.
LM_DBBUILD_EXPORT int addItem(db::Connection& base, int parent, const TemplateItem& item);
// Changes id, name, attribute, size and IME of an item; its place and protection stay.
LM_DBBUILD_EXPORT void updateItem(db::Connection& base, int key, const TemplateItem& item);
LM_DBBUILD_EXPORT void rename(db::Connection& base, int key, const QString& name);

LM_DBBUILD_EXPORT bool isBuiltIn(db::Connection& base, int key);
// True when a built-in item lies below the row key, at any depth.
LM_DBBUILD_EXPORT bool holdsBuiltIn(db::Connection& base, int key);
// Deletes the row key and every row below it, deepest first, in one transaction.
LM_DBBUILD_EXPORT void deleteTree(db::Connection& base, int key);

// True when an item other than the one whose id is `ownId` ("" for none) has this id or name.
LM_DBBUILD_EXPORT bool isDuplicate(db::Connection& base, const QString& id, const QString& name,
                                   const QString& ownId = QString());

// Places the row `dragged` just before the item `target` in that item's folder; the rows of that
// folder from the target's place on go back by one. False (nothing written) when the target has no
// sort number or the move would put the row inside itself.
LM_DBBUILD_EXPORT bool moveBefore(db::Connection& base, int dragged, int target);
// Places the row `dragged` at the end of the folder `folder` (0: the root). False, writing nothing,
// when the move would put the row inside itself.
LM_DBBUILD_EXPORT bool moveInto(db::Connection& base, int dragged, int folder);

// The message refusing an item id, "" when the id may be used.
LM_DBBUILD_EXPORT QString idRefusal(const QString& id);

}  // namespace templatestore
