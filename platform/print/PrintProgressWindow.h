#pragma once

#include <QDialog>

#include "platform/print/PdfOutput.h"

class QLabel;
class QPushButton;

namespace print {

class PageSource;

// The window shown while a run prints: where the pages go and which page is being printed, with a button
// that stops the run after the page being drawn. It only watches; the run is printPages with progress().
class PrintProgressWindow : public QDialog {
  public:
    // port: where the printer's output goes (printerPort), or "PDF" for a file.
    PrintProgressWindow(const QString& printerName, const QString& port, QWidget* parent = nullptr);

    // The run's progress: shows the page, lets the window answer clicks, and asks to stop once cancelled.
    PrintProgress progress();
    bool cancelled() const { return cancelled_; }

  protected:
    // Escape and the window's close button cancel too: the window stays until the run ends.
    void reject() override;

  private:
    QLabel* page_;
    QPushButton* cancel_;
    bool cancelled_ = false;
};

// Prints the source on the printer with the window above `parent` for the run.
bool printPagesShowingProgress(const PageSource& source, const QString& printerName, QString* error,
                               QWidget* parent = nullptr);

}  // namespace print
