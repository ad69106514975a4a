#pragma once

#include "platform/sources/SourceSight.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace xfer {

// What the windows last read of each chosen source, by its path (the source window's OK reads the first, the
// data check every one): the records the user was shown, the file's state and a sum of its bytes. A run reads
// each source again and compares (sources::sightChange): a source emptied since, cut to its first lines, or
// written without its times moving is not what the user chose.
class SourceSights {
public:
    void note(const QString& path, const sources::SourceSight& sight) { sights_.insert(path, sight); }
    // The last reading of the path; none when no window read it.
    const sources::SourceSight* find(const QString& path) const;
    void forget(const QString& path) { sights_.remove(path); }
    // Forgets every path not listed (sources taken off the list).
    void keepOnly(const QStringList& paths);
    void clear() { sights_.clear(); }

private:
    QHash<QString, sources::SourceSight> sights_;
};

}  // namespace xfer
