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
        folderDialog(Mode::NewFolder, QString());
    else if (key == u"updatef"_s)
        folderDialog(Mode::RenameFolder, u"置換フォルダの修正"_s);
    else if (key == u"delf"_s || key == u"del"_s)
        deleteSelected();
    else if (key == u"add"_s)
        newDefinition();
    else if (key == u"update"_s)
        openDefinition(Mode::EditDefinition);
    else if (key == u"copy"_s)
        openDefinition(Mode::CopyDefinition);
    else if (key == u"close"_s)
        accept();
}

void replaceForm::folderDialog(Mode folderMode, const QString& caption) {
    mode = folderMode;
    replaceFolder dialog(*this);
    if (!caption.isEmpty()) dialog.setWindowTitle(caption);
    forms::execModal(&dialog);
    disableCommands();
}

void replaceForm::newDefinition() {
    mode = Mode::NewDefinition;
    const ReplaceStore::NewDefinition d = store.createDefinition(selectedKey.toInt());
    f_replace_m_no = d.topNodeNo;
    f_replace_no = d.replaceNo;
    definitioneditor::open(*this);
    // What the editor's close does: the tree shows the definitions as stored.
    init_form();
}

void replaceForm::openDefinition(Mode definitionMode) {
    mode = definitionMode;
    const std::optional<ReplaceEntry> row = store.entry(selectedKey.toInt());
    if (!row) return;
    // A copy is made by the editor from the source's tree; it sets both numbers to the copy's.
    if (mode != Mode::CopyDefinition) f_replace_no = row->replaceNo;
    f_replace_m_no = row->topNodeNo;
    definitioneditor::open(*this);
    init_form();
}

void replaceForm::deleteSelected() {
    if (forms::msgBox(this, u"削除してもよろしいですか"_s, forms::Buttons::OkCancel) == forms::Answer::Ok) {
        try {
            // The rows go first and all at once: a failure leaves the rows and the tree as they were.
            DeleteChild(selectedKey);
        } catch (...) {
            disableCommands();
            throw;
        }
        drag_->reset();  // the dragged node may be among those that go
        definitionTree->removeNode(definitionTree->node(selectedKey));
        clickedNode = nullptr;
        commentLabel->clear();
    }
    disableCommands();
}

void replaceForm::DeleteChild(const QString& P_ID) { store.deleteTree(P_ID.toInt()); }
