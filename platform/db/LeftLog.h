#pragma once

#include <QString>
#include <QStringList>

namespace db {

// What foldLeftLog did with the write-ahead log beside a database.
struct LeftLog {
    enum class Outcome {
        Nothing,   // no log, no database, or nothing to prove: left for the engine, which reads it as always
        Folded,    // the file now holds every commit, the log is gone
        SetAside,  // the log breaks the file it lies beside, which is sound alone: renamed, the file untouched
        Foreign,   // as SetAside, but the file or its folder cannot be written: the log stays, read with it
        InUse,     // a connection here or another program has the database open: theirs to fold
    };
    Outcome outcome = Outcome::Nothing;
    QString setAsideAs;  // the log's new path, for SetAside
};

// Folds the write-ahead log that a program ended without closing (killed, a crash, a power cut) left beside
// a database back into the file, and lets the engine remove it: until then the file alone (copied, moved,
// renamed) lacks what was committed last. The engine itself would apply any log it finds there; so does
// this, unless there is proof that the log is not the file's: the engine's integrity check of the file read
// through the log fails while the file alone passes it. No crash of the file's own writers can give that
// (the log holds whole commits over the file as any fold left it), so a crash always ends as the engine
// alone would end it; another book's log, or another book put at the path, is set aside, the file byte for
// byte. The check reads the book once (twice where the first fails): seconds for a large book, so a window
// runs it on another thread. The file is judged at its real path (a link followed). Nothing is read, moved
// or folded while a connection here or another program has the file open.
LeftLog foldLeftLog(const QString& path);

// The logs set aside beside a database (`<file>-wal.unmatched-<date-time>`, at the file's real path),
// oldest first.
QStringList setAsideLogs(const QString& path);

}  // namespace db
