#pragma once

#include "platform/files/testing/FifoTrap.h"

#include <QString>
#include <QStringList>

namespace files::testing {

// What may stand under a name a user gave that is no file to read whole, made in a folder: a FIFO, a link to
// it, and a sparse file as large as asked (costing nothing on the disk).
class UnfitFiles {
public:
    UnfitFiles(const QString& folder, qint64 largeBytes);

    // False when one could not be made.
    bool made() const { return made_; }
    // What is no regular file: the FIFO, a device (/dev/null) and the link to the FIFO.
    QStringList notRegular() const { return {fifo, QStringLiteral("/dev/null"), linkToFifo}; }

    const QString fifo;
    const QString linkToFifo;
    const QString large;

private:
    FifoTrap trap_;
    bool made_ = false;
};

}  // namespace files::testing
