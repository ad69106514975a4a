#include "lumaro/Startup.h"

#include "lumaro/Captions.h"
#include "lumaro/MailPreviewLink.h"
#include "lumaro/ProgramState.h"
#include "lumaro/frmMain.h"
#include "lm_merge/lm_merge.h"
#include "platform/db/Connection.h"
#include "platform/document/Office.h"
#include "platform/forms/Application.h"
#include "platform/forms/MessageBox.h"

#include <exception>
#include <memory>

using namespace Qt::StringLiterals;

bool Main(const QStringList& arguments, const QString& lockPath) {
    captions::installStringTable();
    useMailPreview();  // every window that previews (content library, send dialogs) shows the real one
    auto window = std::make_unique<frmMain>();
    if (forms::previousInstance(lockPath)) {
        forms::msgBox(nullptr, u"Lumaroはすでに起動されています"_s);
        return false;
    }
    // Copies of letters that an ended Lumaro left (killed mid-run); another running one's stay.
    lm_merge::removeEndedWorkCopies();
    try {
        window->Load(forms::commandLineBook(arguments));
    } catch (const std::exception& e) {
        // Nothing works without base.mdb; a missing one was rebuilt, so this one cannot be read.
        program::BaseConn.reset();
        forms::msgBox(nullptr,
                      u"基本データベース (base.mdb) を開けません。Lumaroを終了します。\n"_s + QString::fromUtf8(e.what()),
                      forms::Buttons::Ok, forms::Icon::Critical);
        return false;
    }
    window->setAttribute(Qt::WA_DeleteOnClose);
    program::MainWindow = window.release();
    program::MainWindow->show();
    return true;
}

void EndWithoutWindow() {
    EndProgram();
    // Nothing unwinds after this end: a run or a window of a library still holding the book lets go here.
    db::closeAll();
}

void EndProgram() {
    // Before any static of the program's libraries goes: the book's guard and its fold need theirs.
    program::AddrConn.reset();
    program::BaseConn.reset();
    office::shutdown();
    lm_merge::removeOwnWorkCopies();
}
