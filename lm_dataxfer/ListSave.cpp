/*
 * Writes a manual screen's held-record list through the shared table output, and shows the writer
 * window for a save. writeList checks the workbook row limit, opens the output, adds each record
 * from firstColumn on, asks about lost characters and then finishes. Each failure is told through
 * the callbacks and returns before finish.
 */
#include "lm_dataxfer/ListSave.h"

#include "lm_dataxfer/RunLists.h"
#include "lm_dataxfer/Save_to_file_progress_bar.h"
#include "platform/forms/Dialogs.h"

using namespace Qt::StringLiterals;

namespace xfer {

// Requiring an index above 0 means a ".XLS" at the very start, e.g. a path ".xls", does not count,
// unlike the export's test.
bool isListWorkbookPath(const QString& path) { return path.toUpper().indexOf(u".XLS"_s) > 0; }

WriteOutcome writeList(const ListSave& save, const WriteCallbacks& callbacks) {
    const auto tell = [&](const QString& text, forms::Icon icon) {
        if (callbacks.message) callbacks.message(text, forms::Buttons::Ok, icon);
    };
    const RowListModel& list = *save.list;
    const int records = list.rows();
    const bool workbook = isListWorkbookPath(save.path);
    // No header is written, so the limit is compared with the record count alone.
    if (workbook && records > kWorkbookMaxRows) {
        tell(workbookTooLongText(records), forms::Icon::Exclamation);
        return WriteOutcome::Failed;
    }
    if (callbacks.started) callbacks.started(save.path, records);
    OpenedOutput opened = openOutput(save.path, workbook);
    if (!opened.output) {
        tell(opened.failure, forms::Icon::Exclamation);
        return WriteOutcome::Failed;
    }
    TableOutput& out = *opened.output;
    QVariantList cells;
    for (int r = 0; r < records; ++r) {
        if (callbacks.progress) callbacks.progress(r + 1);
        if (callbacks.serve) callbacks.serve();
        cells.clear();
        // Cells go out as the model holds them, from firstColumn to the model's last column.
        for (int c = save.firstColumn; c < list.columns(); ++c) cells.append(list.cell(r, c));
        if (!out.addRow(cells)) {
            tell(writeFailureText(save.path, out.error()), forms::Icon::Exclamation);
            return WriteOutcome::Failed;
        }
    }
    // Cancel abandons the output, so nothing is left at the path.
    if (!acceptLostCharacters(out, callbacks)) {
        out.abandon();
        return WriteOutcome::Cancelled;
    }
    if (!out.finish()) {
        tell(writeFailureText(save.path, out.error()), forms::Icon::Exclamation);
        return WriteOutcome::Failed;
    }
    tell(writtenText(save.path), forms::Icon::Information);
    return WriteOutcome::Written;
}

void saveList(TransferSession& session, const ListSave& save, QWidget* parent) {
    Save_to_file_progress_bar window(session, save, parent);
    forms::execModal(&window);
}

}  // namespace xfer
