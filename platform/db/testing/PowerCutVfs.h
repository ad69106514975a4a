#pragma once

#include <QString>

struct sqlite3_vfs;

namespace dbtesting {

// A file layer over the engine's default one that keeps every write in memory until its file is synced,
// as a disk's write cache does, shared by every handle on the file: a power cut leaves each file as it was
// at its last sync. The default layer for every connection opened while it lives (files opened before keep
// theirs); one at a time, and every connection opened through it closed before it ends.
class PowerCutVfs {
public:
    PowerCutVfs();
    ~PowerCutVfs();
    PowerCutVfs(const PowerCutVfs&) = delete;
    PowerCutVfs& operator=(const PowerCutVfs&) = delete;

    // What a power cut now would leave of the database and its -wal, written to `toPath` and `toPath`-wal
    // (nothing for a -wal that was never synced) for a connection to open; the running connections go on
    // untouched.
    void copyAfterPowerCut(const QString& path, const QString& toPath) const;
};

}  // namespace dbtesting
