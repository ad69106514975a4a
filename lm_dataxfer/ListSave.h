#pragma once

#include "lm_dataxfer/TableOutput.h"

#include <QString>

class QWidget;

namespace xfer {

class RowListModel;
struct TransferSession;

// One save of a manual screen's list of held-back records (for use as a later merge source), handed to
// the writer window. The source travels with each save, so a later save never writes another screen's list.
struct ListSave {
    enum Source { ImportList, MergeList } source;  // which screen's list (passed per save)
    const RowListModel* list;  // the screen's list; row r of the model is record row r + 1 of the grid (the
                               // model holds the records only, its header apart)
    int firstColumn;           // the first column written: import 2 (check box and mark left out), merge 1
                               // (mark left out)
    QString path;              // chosen, and an existing file already asked about and removed by the screen
};

// Shows Save_to_file_progress_bar modally for the save; returns when it has closed. After a save of the
// import list the window also closes the transfer's chain (Sel_Profile, Add_Profile, Merge_file); the
// manual import screen stays open.
void saveList(TransferSession& session, const ListSave& save, QWidget* parent);

// The save without a window (save_import_grid / save_merge_grid): every record row, no header, the cells
// from firstColumn to the last as the text they hold. A workbook when ".XLS" (in any case) stands in the
// path after its first character: text cells from row 1, column 1 of the worksheet "アドレス". Otherwise
// comma-separated text as an export writes it (RFC 4180, CP932, CR LF), asking first when characters
// CP932 lacks would be written as "?" (Cancel: no file). Ends with the end message; a failure is told
// and leaves no file.
WriteOutcome writeList(const ListSave& save, const WriteCallbacks& callbacks);

bool isListWorkbookPath(const QString& path);

}  // namespace xfer
