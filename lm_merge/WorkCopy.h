#pragma once
// Private copies of stored documents for the Word merge. A merge opens a copy, never the stored document:
// no lock file left beside a stored document by a killed word processor can stop it, and a merged result
// can never be written over the stored document. Each copy lives in a folder of its own under the program
// folder's work/word (0700; the copy 0600), named for the process, so copies a killed process left behind
// are recognised and removed by the next one.

#include <QString>

namespace workcopy {

// Copies `stored` to a new private folder under its own name; the copy's path, or "" with `why` filled. Only a
// regular file of at most namedfile::kDocumentBytes is copied; anything else is refused at once, unread.
// The first call of a process removes the copies of processes that no longer run.
QString make(const QString& stored, QString& why);
// Removes a copy made by make() with its folder (and any lock file the word processor left there).
void remove(const QString& copy);
// Removes every copy this process still has.
void removeAll();
// Removes the copies of processes that no longer run; a running process's stay.
void removeEnded();

// The folder the copies live in.
QString folder();

}  // namespace workcopy
