#pragma once

#include "platform/db/LeftLog.h"

#include <QString>

class QWidget;

// What the program does with a book before it reads it: the log a crash left beside it, and whether this
// program may have it at all (one program at a time on a book).
namespace bookopening {

// Folds the log a killed program left beside the book into it, or sets it aside where it is shown not to
// be the book's; a progress window shows when the check takes longer than 0.3 s.
db::LeftLog settleLeftLog(QWidget* parent, const QString& book);

// Tells, once each (after any restart, by any spelling of the book), the logs set aside beside the book,
// naming each and how to put it back; and, for a book that cannot be written, a foreign log read with it.
void tellLeftLogs(QWidget* parent, const QString& book, const db::LeftLog& settled);

// Whether this program may open the book: another program's hold is told (false); a guard another machine
// left is removed only on the user's word, No the default, and only where it can be removed from here.
bool claimBook(QWidget* parent, const QString& book);

}  // namespace bookopening
