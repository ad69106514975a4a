#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace sources::biff {

// One stream of a compound file (the OLE container of Excel 97-2003 workbooks), found by its name
// without regard to case. Nothing when the bytes are no compound file, the stream is missing, or the
// file ends before the stream does.
std::optional<QByteArray> compoundStream(const QByteArray& file, const QString& name);

}  // namespace sources::biff
