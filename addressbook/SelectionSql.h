#pragma once

#include <QString>
#include <QVariantList>

namespace db {
class Connection;
}

// The SQL of an address selection: a condition set (0 = all addresses) and a mark mode
// (0 all, 1 only unmarked, 2 only marked). The grammar is written down in README.md.
namespace basCommon {

// What a send says when its selection holds no address.
extern const QString kNoTarget;

// The grid's query over ADDRESS_INFO I joined to ADDRESS A, or its row count.
QString MakeListSql(const QString& connectionString, int selectNo, int markMode, bool countOnly);
// The query over ADDRESS that other windows and libraries receive, or its condition part alone
// (conditionOnly not 0).
QString MakeTargetSql(const QString& connectionString, int selectNo, int markMode, int conditionOnly);
// The same texts, reading the condition set on a connection the caller holds open on the book; the
// forms above open one of their own (only for a condition set).
QString MakeListSql(db::Connection& c, int selectNo, int markMode, bool countOnly);
QString MakeTargetSql(db::Connection& c, int selectNo, int markMode, int conditionOnly);

struct ConditionPart {
    QString text;         // "WHERE  ( … ) " or "" for a set without rows
    bool opened = false;  // a WHERE was written
};
// The condition part of a set, read on c. Throws db::Error for a row naming no field of the book or
// holding a value that is no date or number.
ConditionPart MakeConditionPart(db::Connection& c, int selectNo);

struct BoundConditionPart {
    QString text;       // "WHERE  ( NAME LIKE ? ) " or ""
    QVariantList params;  // the values of the '?', in order
    bool opened = false;
    bool testsAddress = false;  // a condition set's own part is in it (a mark test reads ADDRESS_INFO alone)
};
// The same part with every value bound, for a statement run where it is built. Here a date or number
// bound whose method is not "1" or "2", a text row of no known method and a row of no known type test
// nothing: they are left out, as is a group left empty, and a set that tests nothing writes no WHERE.
BoundConditionPart MakeBoundConditionPart(db::Connection& c, int selectNo);

// Where a statement reads an address's mark: its ADDRESS_INFO row joined as I, or a sub-select of
// ADDRESS_INFO by ADDRESS_NO (a statement over ADDRESS alone).
enum class MarkColumn { JoinedInfo, InfoSubselect };
// A whole selection as a bound condition part, for statements the engine runs itself: the set's part
// (none for set 0) and, for mark mode 1 or 2, the mark test after " and " when the part opened a WHERE,
// else after " where ". Unlike the main program's list, the mark mode filters all addresses too.
BoundConditionPart MakeBoundTargetPart(db::Connection& c, int selectNo, int markMode, MarkColumn mark);

}  // namespace basCommon
