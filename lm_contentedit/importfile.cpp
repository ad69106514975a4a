/*
 * Edits the attachment list of the library's selected item in a FlexGrid, one row per file path,
 * with a check column marking rows. The constructor finds the item's attach group and fills the
 * rows from the store. Add appends a chosen path, Remove drops the checked rows, and OK checks
 * every unmarked path before passing the whole list to storeAttachments in one call. A file this
 * process has open is refused at Add and again at OK.
 */
#include "lm_contentedit/importfile.h"

#include "lm_contentedit/EditorStore.h"
#include "lm_contentedit/content.h"
#include "platform/db/OpenFiles.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/forms/ReportFailure.h"
#include "platform/forms/Twips.h"
#include "platform/grid/FlexGrid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using forms::named;

namespace {

// Order matches the four columns and headers set in the constructor.
enum Column { kGroupColumn, kSeqColumn, kMarkColumn, kFileColumn };

}  // namespace

importfile::importfile(content& library, QWidget* parent) : QDialog(parent), library_(library) {
    setObjectName(u"importfile"_s);
    setWindowTitle(u"添付ファイルの設定"_s);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    promptLabel = named(new QLabel(u"添付したいﾌｧｲﾙを設定する。"_s, this), u"promptLabel"_s);
    fileGrid = named(new grid::FlexGrid(this), u"fileGrid"_s);
    addButton = named(new QPushButton(u"追加（&T）"_s, this), u"addButton"_s);
    removeButton = named(new QPushButton(u"削除(&D)"_s, this), u"removeButton"_s);
    okButton = named(new QPushButton(u"&OK"_s, this), u"okButton"_s);
    cancelButton = named(new QPushButton(u"キャンセル(&C)"_s, this), u"cancelButton"_s);

    auto* column = new QVBoxLayout(this);
    column->addWidget(promptLabel);
    column->addWidget(fileGrid, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {addButton, removeButton, okButton, cancelButton}) buttons->addWidget(b);
    column->addLayout(buttons);
    setFixedSize(forms::twipsToPixels(6825), forms::twipsToPixels(3585));

    fileGrid->setCols(4);
    fileGrid->setHeaders({u"attach_no"_s, u"seqno"_s, u"削除"_s, u"ファイル名"_s});
    // The group and sequence columns are hidden and read-only, so only the mark and the path can
    // be changed.
    fileGrid->setColHidden(kGroupColumn, true);
    fileGrid->setColHidden(kSeqColumn, true);
    fileGrid->setColEditable(kGroupColumn, false);
    fileGrid->setColEditable(kSeqColumn, false);
    // Cells in this column are check boxes, read back with isChecked.
    fileGrid->setCheckColumn(kMarkColumn, true);
    fileGrid->setColWidth(kFileColumn, 5600);

    // Kept so that OK stores into the same group the rows were listed from.
    f_attach_no = contentstore::attachGroup(library_.conn, library_.f_content_no);
    for (const QString& path : contentstore::attachedFiles(library_.conn, f_attach_no)) addFile(path);

    connect(addButton, &QPushButton::clicked, this, &importfile::onAdd);
    connect(removeButton, &QPushButton::clicked, this, &importfile::onRemove);
    connect(okButton, &QPushButton::clicked, this, &importfile::onOk);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Cell by cell: a path may hold a tab, which a tab-separated row would split.
void importfile::addFile(const QString& path) {
    fileGrid->addItem(QString());
    // rows() - 1 is the row just added.
    fileGrid->setTextMatrix(fileGrid->rows() - 1, kFileColumn, path);
}

// A file the process holds (the open book, its -wal, base.mdb) cannot be attached: every run would refuse
// to read it, since closing it again would drop the engine's locks.
bool importfile::refusedAsInUse(const QString& path) {
    if (!db::isOpenHere(path)) return false;
    forms::msgBox(this, u"使用中のファイルは添付できません。\n"_s + path, forms::Buttons::Ok, forms::Icon::Exclamation);
    return true;
}

void importfile::onAdd() {
    const QString path = forms::getOpenFileName(this, {QString(), QString(), u"All files(*.*)|*.*"_s, QString()});
    // An empty path means the file dialog was cancelled.
    if (!path.isEmpty() && !refusedAsInUse(path)) addFile(path);
}

void importfile::onRemove() {
    // Runs backwards so that removing a row does not shift rows still to be visited. Going
    // forwards with rows 1 and 2 checked, row 2 would move to 1 and be skipped.
    for (int r = fileGrid->rows() - 1; r >= 0; --r)
        if (fileGrid->isChecked(r, kMarkColumn)) fileGrid->removeItem(r);
}

void importfile::onOk() {
    // An edit that cannot be finished keeps the dialog open.
    if (!fileGrid->finishEdit()) return;
    QList<contentstore::ListedFile> list;
    for (int r = 0; r < fileGrid->rows(); ++r) {
        // Marked rows still go into the list, with marked set, and skip the in-use check.
        const contentstore::ListedFile file{fileGrid->textMatrix(r, kFileColumn), fileGrid->isChecked(r, kMarkColumn)};
        // A path typed over is checked as a chosen one is; the list stays for the user to mend.
        if (!file.marked && refusedAsInUse(file.path)) {
            // The offending row is selected and nothing is stored.
            fileGrid->selectRow(r);
            return;
        }
        list.append(file);
    }
    try {
        contentstore::storeAttachments(library_.conn, library_.f_content_no, f_attach_no, list);
    } catch (const std::exception& e) {
        // A failed store is reported and the dialog stays open with its rows.
        forms::reportFailure(this, e);
        return;
    }
    accept();
}
