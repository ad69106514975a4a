#include "replaceFolder.h"

#include "ConditionChecks.h"
#include "MessageBox.h"
#include "ReportFailure.h"
#include "Twips.h"
#include "replaceForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

replaceFolder::replaceFolder(replaceForm& list) : QDialog(&list), list_(list) {
    setObjectName(u"replaceFolder"_s);
    setWindowTitle(u"置換フォルダの作成"_s);
    auto* grid = new QGridLayout(this);
    nameLabel = new QLabel(u"フォルダ名"_s, this);
    nameLabel->setObjectName(u"nameLabel"_s);
    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName(u"nameEdit"_s);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(nameEdit, 0, 1);
    okButton = new QPushButton(u"OK"_s, this);
    okButton->setObjectName(u"okButton"_s);
    okButton->setDefault(true);
    cancelButton = new QPushButton(u"ｷｬﾝｾﾙ"_s, this);
    cancelButton->setObjectName(u"cancelButton"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    grid->addLayout(buttons, 1, 0, 1, 2);
    resize(forms::twipsToPixels(5550), forms::twipsToPixels(1245));
    connect(okButton, &QPushButton::clicked, this, &replaceFolder::onOk);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    if (list_.basAU.toInt() == 2 && list_.tmpNode) nameEdit->setText(tree::TreeView::text(list_.tmpNode));
}

void replaceFolder::onOk() {
    const QString name = nameEdit->text();
    if (name.isEmpty()) {
        forms::msgBox(this, u"フォルダが必須です。"_s);
        nameEdit->setFocus();
        return;
    }
    if (conditionchecks::characterCount(name) > ReplaceStore::kMaxTitle) {
        forms::msgBox(this, u"タイトルが文字列長すぎます"_s);
        return;
    }
    try {
        const int mode = list_.basAU.toInt();
        if (mode == 1) {
            const int no = list_.store.createFolder(list_.basNodeKey.toInt(), name);
            list_.addFolderNode(list_.basNodeKey, no, name);
        } else if (mode == 2) {
            // The row first: a rename that fails leaves the caption as stored.
            list_.store.renameFolder(list_.basNodeKey.toInt(), name);
            if (tree::Node* n = list_.definitionTree->node(list_.basNodeKey)) tree::TreeView::setText(n, name);
        }
    } catch (const std::exception& e) {
        forms::reportFailure(this, e);
        return;
    }
    accept();
}
