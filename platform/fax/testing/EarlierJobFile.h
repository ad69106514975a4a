#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace fax::testing {

// Writes bytes to path stamped an hour ago: a file an earlier job left in a fax folder (an outcome, say).
// False when it cannot be written.
bool writeEarlierJobFile(const QString& path, const QByteArray& bytes);

// A fax folder as an earlier job left it: its outcomes fax-1.done and fax-2.failed (code 31), and the
// folder's counter holding counter (none: no counter file). Returns the counter's path; empty when the
// files cannot be written.
QString plantEarlierJob(const QString& folder, const std::optional<QByteArray>& counter);

}  // namespace fax::testing
