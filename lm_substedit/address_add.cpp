/*
 * Lets the user pick a book field for a new field-test node in the definition editor. The
 * constructor lists the store's fields; OK adds the node under the editor's selected node, takes
 * the field's attribute into the editor and rebuilds the editor's tree before closing.
 */
#include "lm_substedit/address_add.h"

#include "lm_substedit/replaceForm.h"
#include "lm_substedit/replace_create.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/forms/Twips.h"
#include "windowparts/SubstFailure.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

address_add::address_add(replace_create& editor) : QDialog(&editor), editor_(editor) {
    setObjectName(u"address_add"_s);
    setWindowTitle(u"ﾃﾞｰﾀﾍﾞｰｽ項目の設定"_s);
    setFixedSize(forms::twipsToPixels(5865), forms::twipsToPixels(1425));
    fieldLabel = forms::named(new QLabel(u"ﾃﾞｰﾀﾍﾞｰｽ項目"_s, this), u"fieldLabel"_s);
    fieldLabel->setGeometry(forms::twipsRect(120, 240, 1335, 255));
    fieldCombo = forms::named(new QComboBox(this), u"fieldCombo"_s);
    fieldCombo->setGeometry(forms::twipsRect(1560, 240, 3975, 315));
    okButton = forms::named(new QPushButton(u"OK"_s, this), u"okButton"_s);
    okButton->setGeometry(forms::twipsRect(2880, 840, 1215, 375));
    okButton->setDefault(true);
    cancelButton = forms::named(new QPushButton(u"ｷｬﾝｾﾙ"_s, this), u"cancelButton"_s);
    cancelButton->setGeometry(forms::twipsRect(4320, 840, 1215, 375));
    connect(okButton, &QPushButton::clicked, this, &address_add::onOk);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // Each combo item carries the field id as its data; loading runs inside runReported, like the
    // store calls in onOk.
    substedit::runReported(this, [this] {
        for (const ReplaceField& f : editor_.list.store.fields()) fieldCombo->addItem(f.name, f.id);
    });
    // No field is preselected, so pressing OK without a choice gets the message below.
    fieldCombo->setCurrentIndex(-1);
}

void address_add::onOk() {
    if (fieldCombo->currentText().isEmpty()) {
        forms::msgBox(this, u"アドレス項目を選択してください。"_s);
        return;
    }
    substedit::runReported(this, [this] {
        replaceForm& list = editor_.list;
        // Looked up by the shown name, not by the item data; a name that is not found returns with
        // the dialog still open.
        const std::optional<ReplaceField> field = list.store.fieldByName(fieldCombo->currentText());
        if (!field) return;
        list.store.addFieldTest(list.f_replace_no, list.f_replace_m_no, list.selectedKey.toInt(), field->id);
        editor_.f_attr = field->attr;
        editor_.init_tree();
        // Reached only after the node is stored and the tree is rebuilt.
        accept();
    });
}
