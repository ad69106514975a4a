#pragma once

#include "addressbook/TableBuilder.h"
#include "lm_dbbuild/lm_dbbuild_export.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the creation wizard checks in its field rows: each cell after an edit, and the whole list
// before a build. Rows are numbered as the user sees them: 1 is the first field, 0 the header.
namespace fieldchecks {

// The size cell of row r after an edit, and the size messages the edit shows, in order.
struct SizeResult {
    QString size;
    QStringList messages;
};
LM_DBBUILD_EXPORT SizeResult checkSize(int r, const QString& size, const QString& typeLabel);

// An id after an edit: it keeps only letters, digits and '_' (it becomes an ADDRESS column and
// stands unquoted in the selection SQL); removed tells whether anything went.
struct IdResult {
    QString id;
    bool removed = false;
};
LM_DBBUILD_EXPORT IdResult filterId(const QString& id);

LM_DBBUILD_EXPORT QString withoutQuotes(const QString& text);

// The message that stops OK for these field rows: an empty id or name, a text field without size, or
// two rows (the header included) with the same id or name, case ignored. "" when none.
LM_DBBUILD_EXPORT QString okRefusal(const QList<FieldGridRow>& rows);

// True when some field's id is MAIL1, MAIL2 or MAIL3, exactly so.
LM_DBBUILD_EXPORT bool hasMailField(const QList<FieldGridRow>& rows);

}  // namespace fieldchecks
