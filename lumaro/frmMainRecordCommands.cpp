// The add, update and delete record commands of the main window.
#include "lumaro/frmMain.h"

#include "lumaro/frmDelete.h"
#include "lumaro/frmEntryRecord.h"
#include "platform/forms/MessageBox.h"
#include "platform/grid/FlexGrid.h"

using namespace Qt::StringLiterals;

// The entry form does the adding; the number it reports as saved is passed on so that
// showSavedAddress can show that address.
void frmMain::mnuEditAddRecord_Click() {
    frmEntryRecord window;
    window.Add();
    showSavedAddress(window.savedAddressNo());
}

void frmMain::mnuEditUpdateRecord_Click() {
    // Only the first selected row is edited. The text in its column 0 is read as the address
    // number for Update.
    const QList<int> rows = lvListView->selectedRows();
    if (rows.isEmpty()) return;
    frmEntryRecord window;
    window.Update(lvListView->textMatrix(rows.front(), 0).toInt());
    showSavedAddress(window.savedAddressNo(), rows.front());
}

void frmMain::mnuEditDeleteRecord_Click() {
    // With no selection nothing is asked. Any answer other than Yes stops before frmDelete is
    // made.
    if (lvListView->selectedRows().isEmpty()) return;
    if (forms::msgBox(this, u"削除してもよろしいですか"_s, forms::Buttons::YesNo, forms::Icon::Question) !=
        forms::Answer::Yes)
        return;
    frmDelete window(this);
    window.run();
}
