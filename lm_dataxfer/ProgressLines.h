#pragma once

class QDialog;
class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace xfer {

// What the run window and the writer window both show, top to bottom: the file, "実行済み件数：" and
// the records, the progress bar.
struct ProgressLines {
    QLabel* fileLabel;
    QLabel* recordsCaption;
    QLabel* recordsLabel;
    QProgressBar* progressBar;
    QVBoxLayout* layout;  // the window's, for what it adds below
};

ProgressLines addProgressLines(QDialog* window);

}  // namespace xfer
