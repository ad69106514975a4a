/*
 * Drives the data check on one source file through the same windows a user would, in a transfer
 * session owned by a local Mio. Scripted dialogs answer the file chooser with the path and hand
 * the modal check window to the caller's script, while scripted message boxes record what was
 * shown. Both windows are unloaded before the recorded texts are returned.
 */
#include "bench/CheckShown.h"

#include "lm_dataxfer/Check_data.h"
#include "lm_dataxfer/Merge_file.h"
#include "lm_dataxfer/TransferSession.h"
#include "lm_dataxfer/lm_dataxfer.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "platform/grid/FlexGrid.h"
#include "platform/sources/SourceKind.h"

#include <QDialog>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace benchcheck {

QStringList showCheck(const QString& path, const std::function<void(Check_data*)>& script) {
    Mio mio;
    xfer::TransferSession& session = mio.session();
    session.CurrentAppId = sources::kindOf(path) == sources::Kind::Workbook ? xfer::kAppIdWorkbook : xfer::kAppIdText;
    forms::ScriptedDialogs dialogs;
    forms::ScriptedMessages messages;
    Merge_file* list = session.windows.mergeFile();
    list->show();
    dialogs.chooseFile(path);
    // The newly chosen file is taken from the grid's last row.
    list->chooseFile(list->fileGrid()->rows() - 1);
    dialogs.onModal([&](QDialog* d) { script(static_cast<Check_data*>(d)); });
    list->findChild<QPushButton*>(u"checkButton"_s)->click();
    session.windows.unloadCheckData();
    session.windows.unloadMergeFile();
    return messages.texts();
}

}  // namespace benchcheck
