#pragma once

#include <QString>

class QWidget;

namespace xfer {

class RowListModel;

// One save of a manual screen's list, handed to the writer window. The source travels with each save,
// so a later save never writes another screen's list.
struct ListSave {
    enum Source { ImportList, MergeList } source;
    const RowListModel* list;  // the screen's list (its record rows; the header apart)
    int firstColumn;           // import: 2 (the check box and mark left out); merge: 1 (the mark left out)
    QString path;              // chosen; an old file of that name was already removed
};

// Shows Save_to_file_progress_bar modally for the save; returns when it has closed.
void saveList(const ListSave& save, QWidget* parent);

}  // namespace xfer
