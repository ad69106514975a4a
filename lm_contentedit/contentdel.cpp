/*
 * Builds the deletion dialog in code: two radio choices, three part check boxes indented under the
 * second, and OK and Cancel buttons. The boxes start disabled, and clicking the parts choice
 * enables each one whose part the store reports for the item. OK either deletes the selected
 * item's tree after a confirmation or clears the checked parts, then closes. A store failure is
 * reported and the dialog stays open.
 */
#include "lm_contentedit/contentdel.h"

#include "lm_contentedit/ContentStore.h"
#include "lm_contentedit/content.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/forms/ReportFailure.h"
#include "platform/forms/Twips.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

using forms::named;

contentdel::contentdel(content& library) : QDialog(&library), library_(library) {
    setObjectName(u"contentdel"_s);
    setWindowTitle(u"削除方法選択"_s);
    wholeItemOption = named(new QRadioButton(u"コンテンツBOXの削除"_s, this), u"wholeItemOption"_s);
    partsOption = named(new QRadioButton(u"コンテンツ一部の削除"_s, this), u"partsOption"_s);
    textPartCheck = named(new QCheckBox(u"テキスト"_s, this), u"textPartCheck"_s);
    htmlPartCheck = named(new QCheckBox(u"HTML"_s, this), u"htmlPartCheck"_s);
    docPartCheck = named(new QCheckBox(u"文書"_s, this), u"docPartCheck"_s);
    okButton = named(new QPushButton(u"OK"_s, this), u"okButton"_s);
    cancelButton = named(new QPushButton(u"キャンセル"_s, this), u"cancelButton"_s);
    // With the whole item preselected, OK alone leads to the confirmation for a full delete.
    wholeItemOption->setChecked(true);
    okButton->setDefault(true);

    auto* column = new QVBoxLayout(this);
    column->addWidget(wholeItemOption);
    column->addWidget(partsOption);
    for (QCheckBox* check : {textPartCheck, htmlPartCheck, docPartCheck}) {
        // Disabled until onPartsChosen finds the part, so a part that does not exist cannot be
        // chosen.
        check->setEnabled(false);
        auto* indented = new QHBoxLayout;
        indented->addSpacing(forms::twipsToPixels(300));
        indented->addWidget(check);
        column->addLayout(indented);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    column->addLayout(buttons);
    resize(forms::twipsToPixels(2805), forms::twipsToPixels(2550));

    connect(partsOption, &QRadioButton::clicked, this, &contentdel::onPartsChosen);
    connect(okButton, &QPushButton::clicked, this, &contentdel::onOk);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Only the parts that hold something can be chosen; choosing the whole item again disables nothing,
// the boxes then simply do not count.
void contentdel::onPartsChosen() {
    try {
        // An empty result, meaning no row, leaves every box disabled.
        if (const std::optional<contentstore::Parts> p = contentstore::parts(library_.conn, library_.f_content_no)) {
            if (p->text) textPartCheck->setEnabled(true);
            if (p->html) htmlPartCheck->setEnabled(true);
            if (p->doc) docPartCheck->setEnabled(true);
        }
    } catch (const std::exception& e) {
        forms::reportFailure(this, e);
    }
}

void contentdel::onOk() {
    try {
        const int key = library_.selectedKey.toInt();
        if (wholeItemOption->isChecked()) {
            // Cancel at the confirmation deletes nothing, yet the dialog still reaches accept and
            // closes.
            if (forms::msgBox(this, u"削除してもよろしいですか"_s, forms::Buttons::OkCancel) == forms::Answer::Ok)
                contentstore::deleteTree(library_.conn, key);
        } else {
            // A part counts only if its box is both enabled and checked. For example, with only
            // text present and checked, the flags are {true, false, false}. With nothing checked,
            // all three flags are false.
            contentstore::clearParts(library_.conn, key,
                                     {textPartCheck->isEnabled() && textPartCheck->isChecked(),
                                      htmlPartCheck->isEnabled() && htmlPartCheck->isChecked(),
                                      docPartCheck->isEnabled() && docPartCheck->isChecked()});
        }
    } catch (const std::exception& e) {
        forms::reportFailure(this, e);
        return;
    }
    accept();
}
