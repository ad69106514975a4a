#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace sources::biff {

// What reading a compound file cost: the sectors read, each time one was read. A sound or damaged
// file alike costs a small multiple of the sectors it holds.
struct CompoundWork {
    qsizetype sectorsRead = 0;
};

// One stream of a compound file (the OLE container of Excel 97-2003 workbooks), found by its name
// without regard to case. Nothing when the bytes are no compound file, the stream is missing, the
// file ends before the stream does, or a table or chain is longer than the file could hold (a loop).
std::optional<QByteArray> compoundStream(const QByteArray& file, const QString& name, CompoundWork* work = nullptr);
// The same from a file no longer needed: a stream whose sectors lie in the file in their chain's order (as
// writers leave them) is made of the file's own bytes, moved together, not copied.
std::optional<QByteArray> compoundStream(QByteArray&& file, const QString& name);

}  // namespace sources::biff
