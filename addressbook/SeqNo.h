#pragma once

#include "platform/db/Error.h"

#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

// The counters of the one SEQNO row, shared by every window that numbers rows.
namespace seqno {

// The table has no row, so nothing can be numbered. Its text is the one the substitution editor shows
// as it stands. Default visibility: thrown and caught by type across the shared libraries.
class Q_DECL_EXPORT MissingRow : public db::Error {
public:
    MissingRow() : db::Error(QStringLiteral("SEQNOテーブルがありません")) {}
};

// The thirteen counter columns, in table order.
const QStringList& counterNames();
bool isCounter(const QString& name);  // case-insensitive

// The counter's last number given. Throws MissingRow for a missing row, db::Error for an unknown counter.
int getfrom_seqno(db::Connection& c, const QString& counter);
// Raises the counter by one. Throws db::Error for an unknown counter.
void update_seqno(db::Connection& c, const QString& counter);
// Raises the counter to atLeast when it is lower (a number taken that the counter had not yet given).
void raise_seqno(db::Connection& c, const QString& counter, int atLeast);

}  // namespace seqno
