#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QList>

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

private:
    void run();
    void showProgress(int removed, bool now);
    QList<int> addresses_;  // of the selected rows, in the order they are removed
    QElapsedTimer shownAt_;
};
