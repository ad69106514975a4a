#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QStringList>

#include <memory>

class QProgressBar;
namespace forms {
class ModalScope;
}

// Deletes the addresses of the rows selected in the main grid, all of them in one transaction, so a failure
// leaves every one in place. The window and its bar show only once the delete has run past a short delay
// (forms::scaledDelay of kShowAfterMs): a delete of a few thousand addresses is over before a window could
// be drawn, and showing one cost more than the delete.
class frmDelete : public QDialog {
    Q_OBJECT
public:
    explicit frmDelete(QWidget* parent = nullptr);
    ~frmDelete() override;

    static constexpr int kShowAfterMs = 300;

    // Deletes the selection; the window, if it showed, is closed when this returns.
    void run();

    QProgressBar* progressBar;
    bool shown = false;        // the window showed during the run
    QList<int> progressShown;  // the values the shown bar was brought up to, in turn

    // What removes a whole run of numberruns::kRun addresses, in turn; those left over go one by one
    // (addressstore::removeWithin).
    static const QStringList& runStatements();

private:
    void showProgress(int removed, bool now);
    QList<int> rows_;       // selected, ascending
    QList<int> addresses_;  // of those rows, in the same order
    QElapsedTimer started_;
    QElapsedTimer shownAt_;
    std::unique_ptr<forms::ModalScope> modal_;  // while shown
};
