#pragma once

// The book the grid benchmarks open: N addresses with six fields, numbered 1..N in the order they are
// written, as the program numbers them.
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

class frmMain;

namespace benchbook {

// Builds dir/bench<count>.lmdb and returns its path.
QString makeBook(const QTemporaryDir& dir, int count);
// The main window as the program shows it (offscreen, 1000 × 700), loaded, with no book open.
std::unique_ptr<frmMain> mainWindow();
// Closes it and the program-wide connections.
void release(std::unique_ptr<frmMain>& window);
// How long the work took, in seconds.
double timed(const std::function<void()>& work);
// The resident memory of this process.
double residentMiB();
// The middle of the rounds' timings: what a user meets, not the luckiest round.
double median(std::vector<double> v);
// The grid's own drawing after a command, as a user waits for it: the events the command left, which draw
// the grid where it changed, or else one drawing of it.
void settle(frmMain& window);

}  // namespace benchbook
