/*
 * Opens the modal run window for a job of each kind. When a test runner is set, the runner gets
 * the kind's letter and the job number instead, and no window is built.
 */
#include "lm_dispatch/SendingWindows.h"

#include "lm_dispatch/frmExecutingFax.h"
#include "lm_dispatch/frmExecutingMail.h"
#include "lm_dispatch/frmExecutingPrint.h"
#include "platform/forms/Dialogs.h"

using namespace Qt::StringLiterals;

namespace sendingwindows {
namespace {

std::function<void(const QString&, int)>& runner() {
    // A function-local static, empty until setRunner() gives it a function.
    static std::function<void(const QString&, int)> r;
    return r;
}

bool ranByTest(const QString& method, int sendboxNo) {
    if (!runner()) return false;
    runner()(method, sendboxNo);
    return true;
}

}  // namespace

void showMail(int new_sendbox_no) {
    if (ranByTest(u"M"_s, new_sendbox_no)) return;
    frmExecutingMail window;
    // The number is set before the window is shown, so it is in place when start() runs on the
    // first show.
    window.new_sendbox_no = new_sendbox_no;
    forms::execModal(&window);
}

void showFax(int new_sendbox_no) {
    if (ranByTest(u"F"_s, new_sendbox_no)) return;
    frmExecutingFax window;
    window.new_sendbox_no = new_sendbox_no;
    forms::execModal(&window);
}

void showPrint(int new_sendbox_no) {
    if (ranByTest(u"P"_s, new_sendbox_no)) return;
    frmExecutingPrint window;
    window.new_sendbox_no = new_sendbox_no;
    forms::execModal(&window);
}

// An empty function brings the real windows back.
void setRunner(std::function<void(const QString&, int)> r) { runner() = std::move(r); }

}  // namespace sendingwindows
