#pragma once

#include "lm_condedit/lm_condedit_export.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace db {
class Connection;
}

// The rows behind the condition set window and its value editors: the set's FOLDER row, the address
// fields, and the set's SELECT_COND rows. Numbers are 32-bit.
namespace condrows {

// A node of the tree as set_cond reads it.
struct Node {
    QString name;
    QString comment;
    int selectNo = 0;  // 0 for an address folder
};
LM_CONDEDIT_EXPORT std::optional<Node> findNode(db::Connection& c, int folderNo);

// Draws the next condition set number and moves the counter on at once.
LM_CONDEDIT_EXPORT int drawSelectNo(db::Connection& c);
// Stores a new condition set under parent with the next folder number; returns that number.
LM_CONDEDIT_EXPORT int createSet(db::Connection& c, int parent, const QString& name, const QString& comment,
                                 int selectNo);
LM_CONDEDIT_EXPORT void updateSet(db::Connection& c, int folderNo, const QString& name, const QString& comment);

// An address field, in display order.
struct Field {
    QString dispSeqno;
    QString fieldId;
    QString fieldName;
    QString attr;
};
LM_CONDEDIT_EXPORT QList<Field> fields(db::Connection& c);

// One SELECT_COND row of a set with its field; values as stored (Null invalid).
struct SetRow {
    Field field;
    int sno = 0;
    QString useType;
    QVariant sVal, sMethod;
    QVariant dFVal, dFMethod, dTVal, dTMethod;
    QVariant nFVal, nFMethod, nTVal, nTMethod;
    QVariant bVal;
};
enum class SnoOrder { Ascending, Descending };
// The set's rows whose field still exists, by display order and then SNO.
LM_CONDEDIT_EXPORT QList<SetRow> setRows(db::Connection& c, int selectNo, SnoOrder order);

// The number a new row of the set gets: the highest SNO of the set plus one, 1 for an empty set.
LM_CONDEDIT_EXPORT int nextSno(db::Connection& c, int selectNo);

// A stored text condition.
struct TextRow {
    int sno = 0;
    QString value;
    QString method;
};
// The set's text rows of one field, in SNO order.
LM_CONDEDIT_EXPORT QList<TextRow> textRows(db::Connection& c, int selectNo, const QString& fieldId);
LM_CONDEDIT_EXPORT void insertTextRow(db::Connection& c, int selectNo, const QString& fieldId, const TextRow& row);
// A stored date ('D') or number ('N') range: each bound a value with its method, or both null.
// Dates are QDate, numbers double.
struct RangeRow {
    int sno = 0;
    QVariant fromVal, fromMethod;
    QVariant toVal, toMethod;
};
// The set's range rows of one field and kind ('D' or 'N'), in SNO order; dates read as stored text.
LM_CONDEDIT_EXPORT QList<RangeRow> rangeRows(db::Connection& c, int selectNo, const QString& fieldId, QChar kind);
// Writes the bounds the row has (at least one); dates are stored as "yyyy/MM/dd".
LM_CONDEDIT_EXPORT void insertRangeRow(db::Connection& c, int selectNo, const QString& fieldId, QChar kind,
                                       const RangeRow& row);

// The yes/no row of a set: whether it exists, and its value (null when none is set).
LM_CONDEDIT_EXPORT std::optional<QVariant> yesNoValue(db::Connection& c, int selectNo, int sno);
LM_CONDEDIT_EXPORT void insertYesNoRow(db::Connection& c, int selectNo, int sno, const QString& fieldId);
LM_CONDEDIT_EXPORT void setYesNoValue(db::Connection& c, int selectNo, int sno, bool value);

LM_CONDEDIT_EXPORT void deleteRow(db::Connection& c, int selectNo, int sno);

}  // namespace condrows
