#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// What the CUPS library does for the printers and the print run. Everything goes to the server libcups is
// pointed at (CUPS_SERVER, else the user's or the system's).
namespace print::cups {

// Where the queue sends its output: the device URI without any user name or password in it (a network
// queue's URI may carry them); empty when the queue is unknown or its URI cannot be read.
QString deviceOf(const QString& queue);

// Hands a file to the queue as one job. Returns the job number CUPS gave it, or 0 with CUPS's reason.
int submit(const QString& queue, const QString& file, const QString& title,
           const QList<QPair<QByteArray, QByteArray>>& options, QString* error);

}  // namespace print::cups
