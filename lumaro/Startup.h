#pragma once

#include <QString>
#include <QStringList>

// The program's entry, up to the event loop: refuses a second instance, loads the main window with the
// book named on the command line and shows it. False when the program is to end at once (the message
// has been shown). lockPath overrides the instance lock (tests).
bool Main(const QStringList& arguments, const QString& lockPath = QString());
// The program's end, after its event loop (or after Main refused to start): its connections close (the
// book's guard goes with the last), its word processor ends, and the work copies of letters it still had
// (one left open for reading) go with it.
void EndProgram();
// The program's end asked without its window (a signal at logout or shutdown, the display lost): as
// EndProgram, and every connection still open on this thread closes too, whatever library holds it (a run
// ended in the middle, its transaction rolled back), so the book is left closed and its guard released.
void EndWithoutWindow();
