#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QStringList>

class QProgressBar;
namespace forms {
class OneShotTimer;
}

// Deletes the addresses of the rows selected in the main grid, with a progress bar, half a second
// after it opens; all of them in one transaction, so a failure leaves every one in place.
class frmDelete : public QDialog {
    Q_OBJECT
public:
    explicit frmDelete(QWidget* parent = nullptr);

    QProgressBar* progressBar;
    forms::OneShotTimer* startTimer;
    QList<int> progressShown;  // the values the bar was brought up to, in turn

    // What removes a whole run of numberruns::kRun addresses, in turn; those left over go one by one
    // (addressstore::removeWithin).
    static const QStringList& runStatements();

private:
    void run();
    void showProgress(int removed, bool now);
    QList<int> rows_;       // selected, ascending
    QList<int> addresses_;  // of those rows, in the same order
    QElapsedTimer shownAt_;
};
