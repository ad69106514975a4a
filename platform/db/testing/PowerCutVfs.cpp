/*
 * Puts a file layer over the engine's default one and keeps every write in memory, in 4096-byte
 * blocks, until its file is synced. The per-file state is keyed by file name and shared by every
 * handle open on it, all under one global layer and its mutex. Reads lay the unsynced blocks over
 * the disk bytes, truncations remember the lowest cut, and a sync puts it all on disk and forgets
 * it. copyAfterPowerCut reads only what reached the disk. Locks and shared memory pass straight to
 * the real file.
 */
#include "platform/db/testing/PowerCutVfs.h"

#include <sqlite3.h>

#include <QFile>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace dbtesting {
namespace {

// Writes are kept as whole blocks: 10 bytes written at 4100 keep block 1, bytes 4096 to 8191.
constexpr sqlite3_int64 kBlock = 4096;
// No truncation since the last sync.
constexpr sqlite3_int64 kNoLimit = INT64_MAX;

// What a file holds that its last sync did not reach, whoever wrote it: the blocks written since, whole,
// the size it has now, and where a truncation since then cut it (what lay beyond reads as zeros).
struct Unsynced {
    // Keyed by block index (offset / kBlock).
    std::map<sqlite3_int64, std::vector<char>> blocks;
    sqlite3_int64 size = -1;  // -1: as on disk
    // The smallest size a truncation set since the last sync; disk bytes at or past it read as
    // zeros even after the file grows again.
    sqlite3_int64 cutAt = kNoLimit;
    // Used to find a handle that can read the synced bytes, and to tell the destructor whether any
    // file is still open.
    std::vector<sqlite3_file*> handles;  // the real handles open on the file
};

struct Layer {
    std::mutex lock;
    sqlite3_vfs* base = nullptr;
    sqlite3_vfs vfs{};
    std::map<std::string, Unsynced> files;
    // Numbers the files opened without a name, so each gets a key of its own.
    int unnamed = 0;
};
Layer* layer = nullptr;

// The engine gives each open file szOsFile bytes: this struct first, then the default layer's file
// right after it (f + 1).
struct File {
    sqlite3_file methods;  // first: the engine sees this
    std::string key;
    bool deleteOnClose;
    sqlite3_file* real;
};

File* asFile(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
// operator[] makes an empty entry when the key is gone, such as after xDelete on a file still
// open.
Unsynced& unsyncedOf(File* f) { return layer->files[f->key]; }

sqlite3_int64 diskSize(sqlite3_file* real) {
    sqlite3_int64 size = 0;
    real->pMethods->xFileSize(real, &size);
    return size;
}

// A size of -1 means nothing was written or truncated since the last sync, so the disk's size
// counts.
sqlite3_int64 sizeOf(File* f, const Unsynced& u) { return u.size >= 0 ? u.size : diskSize(f->real); }

// The block as the file holds it now, synced or not.
void readBlock(File* f, const Unsynced& u, sqlite3_int64 block, char* out) {
    const auto dirty = u.blocks.find(block);
    if (dirty != u.blocks.end()) {
        std::memcpy(out, dirty->second.data(), kBlock);
        return;
    }
    std::memset(out, 0, kBlock);
    const sqlite3_int64 at = block * kBlock;
    if (at >= u.cutAt) return;
    // The read stops at cutAt. Example: cutAt 5000, block 1 (at 4096) reads 904 bytes and the rest
    // stays zero; block 2 (at 8192) is all zeros.
    f->real->pMethods->xRead(f->real, out, static_cast<int>(std::min(kBlock, u.cutAt - at)), at);  // short: zeros
}

int xClose(sqlite3_file* file) {
    File* f = asFile(file);
    int rc = SQLITE_OK;
    {
        std::lock_guard guard(layer->lock);
        Unsynced& u = unsyncedOf(f);
        // The delete-on-close entry is dropped only when its last handle goes. A named file keeps
        // its unsynced blocks for the next open.
        u.handles.erase(std::find(u.handles.begin(), u.handles.end(), f->real));
        // A file closed unsynced keeps its writes in the cache, as the system's does; a temporary one goes.
        if (f->deleteOnClose && u.handles.empty()) layer->files.erase(f->key);
        rc = f->real->pMethods->xClose(f->real);
    }
    // key was built with placement new in xOpen; the engine frees the memory without running
    // destructors.
    f->key.~basic_string();
    return rc;
}

int xRead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
    File* f = asFile(file);
    std::lock_guard guard(layer->lock);
    const Unsynced& u = unsyncedOf(f);
    const sqlite3_int64 size = sizeOf(f, u);
    auto* to = static_cast<char*>(out);
    // Zero-filled first, because the engine expects zeros in the part a short read did not reach.
    std::memset(to, 0, static_cast<size_t>(amount));
    // end = min(offset + amount, size). Example: size 5000 and a read of 4096 at 4096 copy 904
    // bytes from block 1, then return SQLITE_IOERR_SHORT_READ.
    const sqlite3_int64 end = std::min(offset + amount, size);
    std::vector<char> block(kBlock);
    for (sqlite3_int64 at = offset; at < end;) {
        const sqlite3_int64 b = at / kBlock;
        readBlock(f, u, b, block.data());
        // n is the bytes up to this block's end or the read's end, whichever comes first.
        const sqlite3_int64 n = std::min(end, (b + 1) * kBlock) - at;
        std::memcpy(to + (at - offset), block.data() + (at - b * kBlock), static_cast<size_t>(n));
        at += n;
    }
    return end < offset + amount ? SQLITE_IOERR_SHORT_READ : SQLITE_OK;
}

int xWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    File* f = asFile(file);
    std::lock_guard guard(layer->lock);
    Unsynced& u = unsyncedOf(f);
    const sqlite3_int64 size = sizeOf(f, u);
    const auto* from = static_cast<const char*>(data);
    for (sqlite3_int64 at = offset; at < offset + amount;) {
        const sqlite3_int64 b = at / kBlock;
        auto dirty = u.blocks.find(b);
        // A block is first copied in as the file now holds it, so a partial write keeps the bytes
        // around it.
        if (dirty == u.blocks.end()) {
            std::vector<char> block(kBlock);
            readBlock(f, u, b, block.data());
            // What lies beyond the file's present end is zeros, whatever the disk still holds there.
            if (size < (b + 1) * kBlock) std::fill(block.begin() + std::max<sqlite3_int64>(0, size - b * kBlock), block.end(), 0);
            dirty = u.blocks.emplace(b, std::move(block)).first;
        }
        const sqlite3_int64 n = std::min(offset + amount, (b + 1) * kBlock) - at;
        std::memcpy(dirty->second.data() + (at - b * kBlock), from + (at - offset), static_cast<size_t>(n));
        at += n;
    }
    // A write only ever grows the size.
    u.size = std::max(size, offset + amount);
    return SQLITE_OK;
}

int xTruncate(sqlite3_file* file, sqlite3_int64 size) {
    File* f = asFile(file);
    std::lock_guard guard(layer->lock);
    Unsynced& u = unsyncedOf(f);
    // Blocks starting at or past the new size go. The block that straddles it has its tail zeroed.
    // Example: size 5000 keeps block 1 with bytes from 904 on zeroed, and erases block 2.
    for (auto it = u.blocks.lower_bound(size / kBlock); it != u.blocks.end();) {
        if (it->first * kBlock >= size) {
            it = u.blocks.erase(it);
        } else {
            std::fill(it->second.begin() + (size - it->first * kBlock), it->second.end(), 0);
            ++it;
        }
    }
    // The minimum keeps an earlier, lower cut: after a truncate to 1000 and a write at 8000, disk
    // bytes 1000 and on must still read as zeros.
    u.cutAt = std::min(u.cutAt, size);
    u.size = size;
    return SQLITE_OK;
}

int xSync(sqlite3_file* file, int flags) {
    File* f = asFile(file);
    std::lock_guard guard(layer->lock);
    Unsynced& u = unsyncedOf(f);
    sqlite3_file* real = f->real;
    const sqlite3_int64 size = sizeOf(f, u);
    int rc = SQLITE_OK;
    // The disk is brought to the cached view in order: cut first, so stale disk bytes past cutAt
    // are gone, then the blocks clipped to size, then the exact length, then the real sync.
    // Example: cutAt 1000, size 6000, blocks 0 and 1: truncate to 1000, write 4096 bytes at 0 and
    // 1904 at 4096.
    if (u.cutAt < diskSize(real)) rc = real->pMethods->xTruncate(real, u.cutAt);
    for (const auto& [b, bytes] : u.blocks) {
        const sqlite3_int64 at = b * kBlock;
        // Once a step fails, no later block is written.
        if (rc == SQLITE_OK && at < size)
            rc = real->pMethods->xWrite(real, bytes.data(), static_cast<int>(std::min(kBlock, size - at)), at);
    }
    if (rc == SQLITE_OK && diskSize(real) != size) rc = real->pMethods->xTruncate(real, size);
    if (rc == SQLITE_OK) rc = real->pMethods->xSync(real, flags);
    // On failure the unsynced state is kept, so a power cut still drops it.
    if (rc != SQLITE_OK) return rc;
    u.blocks.clear();
    u.size = -1;
    u.cutAt = kNoLimit;
    return SQLITE_OK;
}

int xFileSize(sqlite3_file* file, sqlite3_int64* size) {
    File* f = asFile(file);
    std::lock_guard guard(layer->lock);
    *size = sizeOf(f, unsyncedOf(f));
    return SQLITE_OK;
}

// Locks, shared memory and controls are the real file's.
int xLock(sqlite3_file* f, int level) { return asFile(f)->real->pMethods->xLock(asFile(f)->real, level); }
int xUnlock(sqlite3_file* f, int level) { return asFile(f)->real->pMethods->xUnlock(asFile(f)->real, level); }
int xCheckReservedLock(sqlite3_file* f, int* out) {
    return asFile(f)->real->pMethods->xCheckReservedLock(asFile(f)->real, out);
}
int xFileControl(sqlite3_file* f, int op, void* arg) {
    return asFile(f)->real->pMethods->xFileControl(asFile(f)->real, op, arg);
}
int xSectorSize(sqlite3_file* f) { return asFile(f)->real->pMethods->xSectorSize(asFile(f)->real); }
int xDeviceCharacteristics(sqlite3_file* f) {
    return asFile(f)->real->pMethods->xDeviceCharacteristics(asFile(f)->real);
}
int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return asFile(f)->real->pMethods->xShmMap(asFile(f)->real, region, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return asFile(f)->real->pMethods->xShmLock(asFile(f)->real, offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) { asFile(f)->real->pMethods->xShmBarrier(asFile(f)->real); }
int xShmUnmap(sqlite3_file* f, int deleteFlag) {
    return asFile(f)->real->pMethods->xShmUnmap(asFile(f)->real, deleteFlag);
}

// Version 2: no memory-mapped reads, which would pass the cache by.
const sqlite3_io_methods kMethods = {2,         xClose,      xRead,        xWrite,
                                     xTruncate, xSync,       xFileSize,    xLock,
                                     xUnlock,   xCheckReservedLock, xFileControl, xSectorSize,
                                     xDeviceCharacteristics, xShmMap, xShmLock, xShmBarrier,
                                     xShmUnmap, nullptr,     nullptr};

int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    File* f = asFile(file);
    // pMethods stays null until the open is complete, so a failed open gives the engine no xClose
    // to call on an unbuilt key.
    f->methods.pMethods = nullptr;
    // The real file lives in the same allocation, right after this struct.
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    const int rc = layer->base->xOpen(layer->base, name, f->real, flags, outFlags);
    if (rc != SQLITE_OK) return rc;
    std::lock_guard guard(layer->lock);
    // Built in place because the engine's memory holds no constructed string; a file without a
    // name gets a newline and a counter.
    new (&f->key) std::string(name ? name : "\n" + std::to_string(++layer->unnamed));
    f->deleteOnClose = (flags & SQLITE_OPEN_DELETEONCLOSE) != 0;
    Unsynced& u = layer->files[f->key];
    u.handles.push_back(f->real);
    f->methods.pMethods = &kMethods;
    return SQLITE_OK;
}

int xDelete(sqlite3_vfs*, const char* name, int syncDir) {
    std::lock_guard guard(layer->lock);
    // Unsynced writes of a deleted file are forgotten along with it.
    layer->files.erase(name);
    return layer->base->xDelete(layer->base, name, syncDir);
}

int xAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    {
        // A log with unsynced frames only is there for the engine all the same.
        std::lock_guard guard(layer->lock);
        const auto it = layer->files.find(name);
        // Only the exists question is answered here, and only for a file with unsynced bytes (size
        // above 0); a size of -1 or 0 asks the disk.
        if (flags == SQLITE_ACCESS_EXISTS && it != layer->files.end() && it->second.size > 0) {
            *out = 1;
            return SQLITE_OK;
        }
    }
    return layer->base->xAccess(layer->base, name, flags, out);
}

int xFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return layer->base->xFullPathname(layer->base, name, n, out);
}
int xRandomness(sqlite3_vfs*, int n, char* out) { return layer->base->xRandomness(layer->base, n, out); }
int xSleep(sqlite3_vfs*, int us) { return layer->base->xSleep(layer->base, us); }
int xCurrentTime(sqlite3_vfs*, double* now) { return layer->base->xCurrentTime(layer->base, now); }
int xGetLastError(sqlite3_vfs*, int n, char* out) { return layer->base->xGetLastError(layer->base, n, out); }
int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* now) { return layer->base->xCurrentTimeInt64(layer->base, now); }

// The synced bytes of a file: through a real handle open on it (opening it beside the engine would drop
// its locks), else from the disk.
QByteArray syncedBytes(const std::string& key) {
    // Called with layer->lock held, by copyAfterPowerCut. The real handle reads the disk directly,
    // past this layer's blocks.
    const auto it = layer->files.find(key);
    if (it != layer->files.end() && !it->second.handles.empty()) {
        sqlite3_file* real = it->second.handles.front();
        QByteArray bytes(static_cast<qsizetype>(diskSize(real)), '\0');
        real->pMethods->xRead(real, bytes.data(), static_cast<int>(bytes.size()), 0);
        return bytes;
    }
    QFile file(QString::fromStdString(key));
    // A file neither open nor on disk gives empty bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

PowerCutVfs::PowerCutVfs() {
    // layer is global, so a second layer would overwrite the first one's state.
    if (layer) throw std::logic_error("one power-cut file layer at a time");
    layer = new Layer;
    // The default layer is found before this one registers, so it is the engine's own.
    layer->base = sqlite3_vfs_find(nullptr);
    sqlite3_vfs& v = layer->vfs;
    v.iVersion = 2;
    // Room for a File followed by the default layer's own file.
    v.szOsFile = static_cast<int>(sizeof(File)) + layer->base->szOsFile;
    v.mxPathname = layer->base->mxPathname;
    v.zName = "lumaro-power-cut";
    v.xOpen = xOpen;
    v.xDelete = xDelete;
    v.xAccess = xAccess;
    v.xFullPathname = xFullPathname;
    v.xRandomness = xRandomness;
    v.xSleep = xSleep;
    v.xCurrentTime = xCurrentTime;
    v.xGetLastError = xGetLastError;
    v.xCurrentTimeInt64 = xCurrentTimeInt64;
    // The 1 makes this the default for every connection opened from now on.
    sqlite3_vfs_register(&v, 1);
}

PowerCutVfs::~PowerCutVfs() {
    // Unregistered first, so nothing new opens through it.
    sqlite3_vfs_unregister(&layer->vfs);
    bool open = false;
    for (const auto& [key, u] : layer->files) open = open || !u.handles.empty();
    // layer stays set in that case, so constructing another PowerCutVfs then throws.
    if (open) return;  // a connection still uses it: left in place rather than pulled from under it
    delete layer;
    layer = nullptr;
}

void PowerCutVfs::copyAfterPowerCut(const QString& path, const QString& toPath) const {
    // The lock is held across both files, so no write or sync lands between reading the database
    // and reading its -wal.
    std::lock_guard guard(layer->lock);
    for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
        const QByteArray bytes = syncedBytes(QFile::encodeName(path + suffix).toStdString());
        // The old copy is removed first, so a stale copy cannot remain where nothing was synced;
        // empty bytes write no file.
        QFile::remove(toPath + suffix);
        if (bytes.isEmpty()) continue;
        QFile out(toPath + suffix);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            throw std::runtime_error("cannot write the copy after a power cut");
    }
}

}  // namespace dbtesting
