/*
 * Shows a RunWindow that runs one print job through PrintRun. start() builds the run with
 * callbacks that name the current addressee, advance the bar and show messages. It then loads the
 * job and arms runTimer for 1000 ms. run() blocks while the merged letters are produced and then
 * accepts.
 */
#include "lm_dispatch/frmExecutingPrint.h"

#include "lm_dispatch/EngineState.h"
#include "lm_dispatch/PrintRun.h"
#include "lm_merge/lm_merge.h"
#include "platform/db/Connection.h"
#include "platform/document/WordRoutines.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/forms/Timers.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

using namespace Qt::StringLiterals;

frmExecutingPrint::frmExecutingPrint(QWidget* parent) : RunWindow(u"frmExecutingPrint"_s, u"ﾄﾞｷｭﾒﾝﾄ作成中..."_s, parent) {}

frmExecutingPrint::~frmExecutingPrint() = default;

void frmExecutingPrint::stopRun() {
    if (run_) run_->stop();
}

void frmExecutingPrint::start() {
    started_ = true;
    PrintRun::Callbacks shown;
    shown.starting = [this](int, int, const QString& toName) {
        messageLabel->setText(toName + u"の送信指示を出しています..."_s);
    };
    // The count is clamped to the bar's maximum, which is at least 1.
    shown.printed = [this](int counted) { progressBar->setValue(std::min(counted, progressBar->maximum())); };
    shown.message = [this](const QString& text) { forms::msgBox(this, text); };
    // Processes the pending events once per call, with no time limit, unlike the mail and fax
    // windows.
    shown.serve = [] { QCoreApplication::processEvents(); };
    run_ = std::make_unique<PrintRun>(engine::connectionOf(engine::AddrConn), new_sendbox_no, std::move(shown));
    run_->mergeWith(merger_);
    run_->load();
    progressBar->setRange(0, std::max(run_->rowCount(), 1));
    progressBar->setValue(0);
    runTimer->setInterval(1000);
    runTimer->setEnabled(true);
}

void frmExecutingPrint::run() {
    {
        const WordBeside besideThis({this});  // the merged letters never hide this window and its 中止
        run_->run();
    }
    done(QDialog::Accepted);
}
