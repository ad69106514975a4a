// The toolbar commands of the definition editor.
#include "lm_substedit/address_add.h"
#include "substitution/ReplaceCodes.h"
#include "lm_substedit/r_grid_cond.h"
#include "lm_substedit/r_yesno_cond.h"
#include "lm_substedit/replaceForm.h"
#include "lm_substedit/replace_create.h"
#include "lm_substedit/set_value.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "windowparts/ConditionChecks.h"

#include <QLineEdit>

#include <memory>

using namespace Qt::StringLiterals;

// Dispatches by key; an unknown key does nothing.
void replace_create::buttonClick(const QString& key) {
    if (key == u"addr_set"_s)
        addr_set();
    else if (key == u"cond_set"_s)
        cond_set();
    else if (key == u"cond_val_set"_s)
        cond_val_set();
    else if (key == u"del_set"_s)
        del_set();
    else if (key == u"exit"_s)
        exit();
}

void replace_create::addr_set() {
    address_add dialog(*this);
    forms::execModal(&dialog);
    // After the field test dialog closes, every command goes off and no node is shown selected.
    disableCommands();
}

// No reset here: closing set_value calls afterDialog, which resets the toolbar and rebuilds the
// tree.
void replace_create::cond_val_set() {
    set_value dialog(*this);
    forms::execModal(&dialog);
}

void replace_create::cond_set() {
    using namespace replacecodes;
    // Needs a clicked node other than the root that belongs to the definition being edited.
    if (list.selectedKey == u"0"_s || !list.clickedNode) return;
    const std::optional<ReplaceNode> row = list.store.node(list.selectedKey.toInt());
    if (!row || row->replaceNo != list.f_replace_no) return;
    int firstSet = 0;
    // On a branch its own condition set is edited, and the field is named by the caption of the
    // branch's parent, the field test. On a field test a new branch is made on the next condition
    // set number from the store, and firstSet keeps the set of the test's first child.
    if (row->useType == kBranch) {
        f_cond_value = 1;
        f_replace_cond_no = row->condSetNo;
        const tree::Node* test = tree::TreeView::parentNode(list.clickedNode);
        f_fieldname = test ? tree::TreeView::text(test) : QString();
    } else {
        f_cond_value = 0;
        f_fieldname = tree::TreeView::text(list.clickedNode);
        f_replace_cond_no = list.store.peekCondSetNo();
        // Ordinary branches come first, so a yes/no test always finds the set of its first branch.
        const QList<ReplaceNode> branches = list.store.childNodes(row->nodeNo);
        if (!branches.isEmpty()) firstSet = branches.first().condSetNo;
    }
    // f_attr, the field's ATTR, picks the condition dialog below.
    if (const std::optional<ReplaceField> field = list.store.fieldByName(f_fieldname)) f_attr = field->attr;
    // Example: a yes/no field test whose first branch uses set 7 opens its next branch's dialog on
    // set 7 instead of a new number.
    if (f_attr == u"B"_s) {
        // Yes and no share one condition set under a field test.
        if (row->condSetNo > 0)
            f_replace_cond_no = row->condSetNo;
        else if (firstSet > 0)
            f_replace_cond_no = firstSet;
    }
    // The next SNO is taken within the chosen set of this definition.
    sno_current = list.store.nextSno(f_replace_cond_no, list.f_replace_no);
    openConditionDialog();
}

// The condition dialog of the field's kind; none for a kind it does not know.
void replace_create::openConditionDialog() {
    const QString kind = replacecodes::condTypeOf(f_attr);
    // The yes/no dialog opens without load; the text, date and number dialogs share r_cond_editor
    // and are loaded before they open.
    if (kind == replacecodes::kYesNoCond) {
        r_yesno_cond dialog(*this);
        forms::execModal(&dialog);
        return;
    }
    std::unique_ptr<r_cond_editor> dialog;
    if (kind == replacecodes::kTextCond) {
        dialog = std::make_unique<r_text_cond>(*this);
    } else if (kind == replacecodes::kDateCond) {
        dialog = std::make_unique<r_date_cond>(*this);
    } else if (kind == replacecodes::kNumberCond) {
        dialog = std::make_unique<r_number_cond>(*this);
    } else {
        // An unknown kind opens nothing and shows no message.
        return;
    }
    dialog->load();
    forms::execModal(dialog.get());
}

void replace_create::del_set() {
    using namespace replacecodes;
    // The root is never deleted; the click only resets the commands.
    if (list.selectedKey == u"0"_s) {
        disableCommands();
        return;
    }
    if (forms::msgBox(this, u"削除してもよろしいですか"_s, forms::Buttons::OkCancel) != forms::Answer::Ok) return;
    const int key = list.selectedKey.toInt();
    const std::optional<ReplaceNode> row = list.store.node(key);
    // Only a node of this definition is deleted; a node of another definition or one not found
    // only resets the commands after the confirmation.
    if (row && row->replaceNo == list.f_replace_no) {
        QList<int> going{key};
        // An otherwise branch is never deleted by itself.
        if (row->useType == kBranch && row->branchKind == kOtherwiseBranch) {
            forms::msgBox(this, u"条件あるときは以外条件が削除出来ません"_s);
            disableCommands();
            return;
        }
        if (row->useType == kBranch) {
            // The last ordinary branch takes the otherwise branch with it.
            const QList<ReplaceNode> siblings = list.store.childNodes(row->parentNodeNo);
            // siblings includes the branch being deleted: with an ordinary branch A and 以外,
            // deleting A takes both; with A, B and 以外 only A goes.
            if (siblings.size() == 2)
                for (const ReplaceNode& s : siblings)
                    if (s.nodeNo != key && s.branchKind == kOtherwiseBranch) going.prepend(s.nodeNo);
        }
        if (row->useType == kFieldTest || row->useType == kBranch || row->useType == kResult) {
            // The rows go first; when the store throws, the tree is left as it was and the
            // commands are reset before the exception goes on.
            try {
                list.store.deleteNodes(list.f_replace_no, going);
            } catch (...) {
                disableCommands();
                throw;
            }
            for (const int no : going) definitionTree->removeNode(definitionTree->node(QString::number(no)));
            list.clickedNode = nullptr;
        }
    }
    disableCommands();
}

// Stores the otherwise branch under the selected field test and adds its node at once, with the
// same value addDecisionNode would give and a blue look.
void replace_create::addOtherwiseBranch() {
    const int no = list.store.addOtherwiseBranch(list.f_replace_no, list.selectedKey.toInt());
    tree::Node* up = definitionTree->node(list.selectedKey);
    tree::Node* n = definitionTree->addNode(up, QString::number(no), u"以外"_s, u"cond"_s);
    if (!n) return;
    tree::TreeView::setValue(n, replacecodes::kBranch + replacecodes::kOtherwiseBranch);
    definitionTree->setLook(n, 10, false, QColor(0, 0, 255));
    list.addedNode = n;
    if (up) up->setExpanded(true);
}

void replace_create::addConditionBranch(bool onlyOne) {
    const int testNo = list.selectedKey.toInt();
    // Children are counted before adding: 0 makes the first branch and then 以外, so ordinary
    // branches precede it; with onlyOne, two or more children add nothing, so a yes/no test keeps
    // one ordinary branch and 以外. Only 以外 gets a tree node here; the ordinary branch is only
    // stored.
    const qsizetype branches = list.store.childNodes(testNo).size();
    if (onlyOne && branches > 1) return;
    list.store.addBranch(list.f_replace_no, testNo, f_replace_cond_no);
    if (branches == 0) addOtherwiseBranch();
}

void replace_create::refuseTitle(const QString& message) {
    forms::msgBox(this, message);
    titleEdit->setFocus();
}

// An empty title is refused while the tree has nodes; with no nodes the definition up_replace_no
// is deleted in every mode, a stored one included, and the editor closes.
void replace_create::exit() {
    const QString title = titleEdit->text();
    if (title.isEmpty()) {
        if (definitionTree->node(u"0"_s)->childCount() > 0) return refuseTitle(u"タイトルを入力してください。"_s);
        // A definition without title or nodes is given up.
        list.store.deleteTree(up_replace_no);
        accept();
        return;
    }
    // Then come the length in characters, a clash with an address field name, and, for a new
    // definition or a copy only, a title already in use.
    if (conditionchecks::characterCount(title) > ReplaceStore::kMaxTitle) return refuseTitle(u"タイトルが文字列長すぎます"_s);
    if (list.store.isFieldName(title)) return refuseTitle(u"アドレス帳と同じ名称は設定できません。"_s);
    // A new definition or a copy is compared with every definition, its own row (" " or the source's
    // title) included; a stored one keeps its title unchecked.
    if ((list.mode == replaceForm::Mode::NewDefinition || list.mode == replaceForm::Mode::CopyDefinition) &&
        list.store.titleTaken(title, 0))
        return refuseTitle(u"そのタイトルはすでに使用されています。"_s);
    // An empty remark is saved as one space.
    if (commentEdit->text().isEmpty()) commentEdit->setText(u" "_s);
    list.store.saveDefinition(up_replace_no, title, commentEdit->text());
    accept();
}
