#pragma once

#include "lm_dispatch/lm_dispatch_export.h"

#include "lm_dispatch/RunWindow.h"

#include <memory>

class PrintRun;
class ReplaceText;

// The window of the print run of one job (PrintRun): when shown it has the run read the job, and 1000 ms
// later runs it, showing whose copy is being printed and how many are done; the stop button (and closing
// the window) stops it after the copy in progress. Closes itself when the run ends.
class LM_DISPATCH_EXPORT frmExecutingPrint : public RunWindow {
    Q_OBJECT
public:
    explicit frmExecutingPrint(QWidget* parent = nullptr);
    ~frmExecutingPrint() override;

    // Reads the job and arms the timer; called when the window is shown.
    void start() override;

private:
    void run() override;
    void stopRun() override;

    std::unique_ptr<ReplaceText> merger_;
    std::unique_ptr<PrintRun> run_;
};
