// The toolbar commands of the substitution list window.
#include "lm_substedit/DefinitionEditor.h"
#include "lm_substedit/replaceFolder.h"
#include "lm_substedit/replaceForm.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "windowparts/TreeDragDrop.h"

#include <QLabel>

using namespace Qt::StringLiterals;

void replaceForm::buttonClick(const QString& key) {
    if (key == u"addf"_s)
        folderDialog(u"1"_s, QString());
    else if (key == u"updatef"_s)
        folderDialog(u"2"_s, u"置換フォルダの修正"_s);
    else if (key == u"delf"_s || key == u"del"_s)
        deleteSelected();
    else if (key == u"add"_s)
        newDefinition();
    else if (key == u"update"_s)
        openDefinition(u"6"_s);
    else if (key == u"copy"_s)
        openDefinition(u"8"_s);
    else if (key == u"close"_s)
        accept();
}

void replaceForm::folderDialog(const QString& mode, const QString& caption) {
    basAU = mode;
    replaceFolder dialog(*this);
    if (!caption.isEmpty()) dialog.setWindowTitle(caption);
    forms::execModal(&dialog);
    Init_ToolBar();
}

void replaceForm::newDefinition() {
    basAU = u"5"_s;
    const ReplaceStore::NewDefinition d = store.createDefinition(basNodeKey.toInt());
    f_replace_m_no = d.topNodeNo;
    f_replace_no = d.replaceNo;
    definitioneditor::open(*this);
    // What the editor's close does: the tree shows the definitions as stored.
    init_form();
}

void replaceForm::openDefinition(const QString& mode) {
    basAU = mode;
    const std::optional<ReplaceEntry> row = store.entry(basNodeKey.toInt());
    if (!row) return;
    // A copy is made by the editor from the source's tree; it sets both numbers to the copy's.
    if (mode != u"8"_s) f_replace_no = row->replaceNo;
    f_replace_m_no = row->topNodeNo;
    definitioneditor::open(*this);
    init_form();
}

void replaceForm::deleteSelected() {
    if (forms::msgBox(this, u"削除してもよろしいですか"_s, forms::Buttons::OkCancel) == forms::Answer::Ok) {
        try {
            // The rows go first and all at once: a failure leaves the rows and the tree as they were.
            DeleteChild(basNodeKey);
        } catch (...) {
            Init_ToolBar();
            throw;
        }
        drag_->reset();  // the dragged node may be among those that go
        definitionTree->removeNode(definitionTree->node(basNodeKey));
        tmpNode = nullptr;
        commentLabel->clear();
    }
    Init_ToolBar();
}

void replaceForm::DeleteChild(const QString& P_ID) { store.deleteTree(P_ID.toInt()); }
