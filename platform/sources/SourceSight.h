#pragma once

#include "platform/sources/FileState.h"

#include <QString>
#include <QtGlobal>

namespace sources {

// What one reading of a source found, for a caller that reads the same path again later (a window that
// showed the source, then a run that reads it): the file's state as the read began, a sum of every byte it
// read, and what its tables held.
struct SourceSight {
    FileState state;
    quint64 sum = 0;      // equal bytes give equal sums; other bytes another one but by a chance of 2^-64
    qint64 records = 0;   // over its tables, each table's first line (its names) not counted
    bool empty = true;    // no line at all: an empty text file (or one of blank lines), a workbook of no cell
};

// What a later reading (now) tells of a save going on since an earlier one, in words (for a caller to show
// under its own), or nothing:
// - the file held lines and holds none, or held records and holds only its first lines: a save has cut it
//   (to nothing, or to its names line) and not yet written the rest;
// - its bytes are others while its state is as it was: written through a shared mapping, which moves no
//   time (or within the tick of the file's clock of the first reading), so that no reader can tell such a
//   save done from one standing still part way.
// A file saved since the usual way (its state moved) that still holds records is read as saved: what a save
// standing still part way leaves then cannot be told from a file saved so.
QString sightChange(const SourceSight& earlier, const SourceSight& now);

// The sum of n bytes, as SourceSight and a text file's pieces take it: far cheaper than reading them (about
// 11 µs for 256 KiB here).
quint64 bytesSum(const char* bytes, qint64 n);

}  // namespace sources
