#pragma once

#include "lm_contentedit/lm_contentedit_export.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace db {
class Connection;
}

// The rows the text and HTML editor and its attachment list write: an item's text or HTML text, and its
// attachment group in ATTACH. No windows; every value is bound, so texts of any length and any characters
// are stored as they are.
namespace contentstore {

enum class TextPart { Text, Html };  // TEXT_CONTENT, HTML_CONTENT

// The part as stored ("" for Null); nullopt when the item has no CONTENT row.
LM_CONTENTEDIT_EXPORT std::optional<QString> textOf(db::Connection& c, int contentNo, TextPart part);
// Writes the part and UPDATE_DATE; false when the item has no CONTENT row (nothing is written then).
LM_CONTENTEDIT_EXPORT bool saveText(db::Connection& c, int contentNo, TextPart part, const QString& text,
                                    QDate today = QDate::currentDate());

// Stores a page made in the page editor: its HTML text and UPDATE_DATE, and its document path when
// given (a new document); false when the item has no CONTENT row (nothing is written then).
LM_CONTENTEDIT_EXPORT bool savePage(db::Connection& c, int contentNo, const std::optional<QString>& documentPath,
                                    const QString& html, QDate today = QDate::currentDate());

// The item's page-editor document ("" for none).
LM_CONTENTEDIT_EXPORT QString pageDocumentOf(db::Connection& c, int contentNo);

// The item's attachment group; the next free group number when it has none (nothing is written).
LM_CONTENTEDIT_EXPORT int attachGroup(db::Connection& c, int contentNo);
// The files of a group in SEQNO order.
LM_CONTENTEDIT_EXPORT QStringList attachedFiles(db::Connection& c, int group);

struct ListedFile {
    QString path;
    bool marked = false;  // to be left out
};
// Replaces the group's rows by the unmarked files of the list, each numbered by its place in the list
// (from 1; a marked file's number stays unused), and points the item at the group; an item left with
// no file gets no group (0), so its label shows no attachment. One step: a failure writes nothing.
LM_CONTENTEDIT_EXPORT void storeAttachments(db::Connection& c, int contentNo, int group, const QList<ListedFile>& list);

}  // namespace contentstore
