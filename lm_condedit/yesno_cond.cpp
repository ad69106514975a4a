#include "yesno_cond.h"

#include "CondRows.h"
#include "Failure.h"
#include "MessageBox.h"
#include "cond.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

yesno_cond::yesno_cond(cond& owner) : QDialog(&owner), owner_(owner) {
    setObjectName(u"yesno_cond"_s);
    setWindowTitle(u"抽出条件の設定"_s);
    Label1 = new QLabel(this);
    Label1->setObjectName(u"Label1"_s);
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(u"Combo1"_s);
    Command1 = new QPushButton(u"OK"_s, this);
    Command1->setObjectName(u"Command1"_s);
    Command2 = new QPushButton(u"ｷｬﾝｾﾙ"_s, this);
    Command2->setObjectName(u"Command2"_s);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Combo1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    layout->addLayout(buttons);

    connect(Command1, &QPushButton::clicked, this, &yesno_cond::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
}

yesno_cond::~yesno_cond() {
    if (!inTransaction_) return;
    inTransaction_ = false;
    try {
        owner_.conn.rollbackTrans();
    } catch (...) {  // the connection rolls back when it is released
    }
}

void yesno_cond::load() {
    committed = false;
    Combo1->clear();
    Combo1->addItems({u"選択してください"_s, u"はい"_s, u"いいえ"_s});
    Combo1->setCurrentIndex(0);
    owner_.conn.beginTrans();
    inTransaction_ = true;
    const std::optional<QVariant> value = condrows::yesNoValue(owner_.conn, up_select_no, up_sno);
    if (!value) {
        condrows::insertYesNoRow(owner_.conn, up_select_no, up_sno, up_field_id);
        return;
    }
    Combo1->addItem(u"設定解除"_s);
    if (!value->isNull()) Combo1->setCurrentIndex(value->toBool() ? 1 : 2);
}

void yesno_cond::Command1_Click() {
    const QString choice = Combo1->currentText();
    if (choice == u"選択してください"_s) {
        forms::msgBox(this, u"選択してください!"_s);
        return;
    }
    const bool set = choice == u"はい"_s || choice == u"いいえ"_s;
    if (!set && choice != u"設定解除"_s) {
        reject();
        return;
    }
    // The message follows the store, so that it never reports a row that was not stored.
    try {
        if (set)
            condrows::setYesNoValue(owner_.conn, up_select_no, up_sno, choice == u"はい"_s);
        else
            condrows::deleteRow(owner_.conn, up_select_no, up_sno);
        owner_.conn.commitTrans();
    } catch (const std::exception& e) {
        condedit::reportFailure(this, e);
        return;
    }
    inTransaction_ = false;
    committed = true;
    forms::msgBox(this, set ? u"設定完了！"_s : u"設定を解除した！"_s);
    try {
        owner_.Check1_Click();
    } catch (const std::exception& e) {
        condedit::reportFailure(this, e);
    }
    accept();
}

void yesno_cond::done(int result) {
    if (!committed && inTransaction_) {
        inTransaction_ = false;
        try {
            owner_.conn.rollbackTrans();
        } catch (const std::exception& e) {
            condedit::reportFailure(this, e);
        }
    }
    QDialog::done(result);
}
