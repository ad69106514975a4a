#pragma once

#include <QString>

namespace db {

// Whether a folder lies on a file server (NFS, SMB/CIFS, Ceph, 9p, AFS…, or a FUSE client of one such as
// sshfs): there the engine's shared-memory index and its byte-range locks do not reach the other machines,
// so a database in it must be written from one machine at a time (BookGuard.h) and without the index.
// A FUSE mount of a kind not known to be local counts as one; `fuseblk` (a local disk) does not.
bool isNetworkFolder(const QString& folder);

// The file system's name as the mount table gives it ("ext4", "cifs", "fuse.sshfs"); empty when unknown.
QString fileSystemOf(const QString& path);

}  // namespace db
