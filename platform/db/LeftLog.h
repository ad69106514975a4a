#pragma once

#include <QString>

namespace db {

// What foldLeftLog did with the write-ahead log beside a database.
struct LeftLog {
    enum class Outcome {
        Nothing,   // no log, no database, or one that cannot be written: left as it was
        Folded,    // the log was the file's own: the file now holds every commit, the log is gone
        SetAside,  // the log could not be shown to be the file's: renamed, the file untouched
        InUse,     // a connection here or another program has the database open: theirs to fold
    };
    Outcome outcome = Outcome::Nothing;
    QString setAsideAs;  // the log's new path, for SetAside
};

// Folds the write-ahead log that a program ended without closing (killed, a crash) left beside a database
// back into the file, and lets the engine remove it: until then the file alone (copied, moved, renamed)
// lacks what was committed last. The engine cannot tell whether a log belongs to the file beside it, so the
// log is applied only where it is shown to: the file is as its last writer recorded leaving it (LogMark.h)
// and the log is of the generation it recorded, or else a fold of copies in a private folder passes the
// engine's integrity check, where nothing shows the file was changed since. Otherwise the file stays as it
// is and the log is renamed to say it did not match, never removed. A log that a connection here or another
// program has open (its -shm locks say so) is not looked into, and neither is a file that is no database.
LeftLog foldLeftLog(const QString& path);

}  // namespace db
