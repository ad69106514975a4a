#include "contentdel.h"

#include "ContentStore.h"
#include "MessageBox.h"
#include "ReportFailure.h"
#include "Twips.h"
#include "content.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

template <typename T>
T* named(QWidget* parent, const QString& objectName, const QString& caption) {
    auto* w = new T(caption, parent);
    w->setObjectName(objectName);
    return w;
}

}  // namespace

contentdel::contentdel(content& library) : QDialog(&library), library_(library) {
    setObjectName(u"contentdel"_s);
    setWindowTitle(u"削除方法選択"_s);
    wholeItemOption = named<QRadioButton>(this, u"wholeItemOption"_s, u"コンテンツBOXの削除"_s);
    partsOption = named<QRadioButton>(this, u"partsOption"_s, u"コンテンツ一部の削除"_s);
    textPartCheck = named<QCheckBox>(this, u"textPartCheck"_s, u"テキスト"_s);
    htmlPartCheck = named<QCheckBox>(this, u"htmlPartCheck"_s, u"HTML"_s);
    docPartCheck = named<QCheckBox>(this, u"docPartCheck"_s, u"文書"_s);
    okButton = named<QPushButton>(this, u"okButton"_s, u"OK"_s);
    cancelButton = named<QPushButton>(this, u"cancelButton"_s, u"キャンセル"_s);
    wholeItemOption->setChecked(true);
    okButton->setDefault(true);

    auto* column = new QVBoxLayout(this);
    column->addWidget(wholeItemOption);
    column->addWidget(partsOption);
    for (QCheckBox* check : {textPartCheck, htmlPartCheck, docPartCheck}) {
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
        const int key = library_.basNodeKey.toInt();
        if (wholeItemOption->isChecked()) {
            if (forms::msgBox(this, u"削除してもよろしいですか"_s, forms::Buttons::OkCancel) == forms::Answer::Ok)
                contentstore::deleteTree(library_.conn, key);
        } else {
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
