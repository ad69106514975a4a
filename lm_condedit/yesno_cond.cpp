/*
 * A dialog that edits the one yes/no condition row of a field, with every write inside a single
 * transaction on the owner's connection. The caller sets the up_ fields, then calls load(), which
 * opens the transaction and either reads the stored value or inserts an empty row. onOk() stores
 * the choice or deletes the row, then commits. done() and the destructor roll back whatever onOk()
 * did not commit. inTransaction_ records whether a transaction is open, and committed records
 * whether onOk() stored the choice.
 */
#include "lm_condedit/yesno_cond.h"

#include "lm_condedit/CondRows.h"
#include "lm_condedit/Failure.h"
#include "lm_condedit/cond.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using forms::named;

// The owner becomes the dialog's parent, and owner_ is kept for its connection and for
// refreshGrid().
yesno_cond::yesno_cond(cond& owner) : QDialog(&owner), owner_(owner) {
    setObjectName(u"yesno_cond"_s);
    setWindowTitle(u"抽出条件の設定"_s);
    fieldLabel = named(new QLabel(this), u"fieldLabel"_s);
    choiceCombo = named(new QComboBox(this), u"choiceCombo"_s);
    okButton = named(new QPushButton(u"OK"_s, this), u"okButton"_s);
    cancelButton = named(new QPushButton(u"ｷｬﾝｾﾙ"_s, this), u"cancelButton"_s);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fieldLabel);
    layout->addWidget(choiceCombo);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);

    connect(okButton, &QPushButton::clicked, this, &yesno_cond::onOk);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

yesno_cond::~yesno_cond() {
    // The destructor rolls back only when neither a commit nor done() has closed the transaction.
    // It swallows every exception so that destruction never throws.
    if (!inTransaction_) return;
    inTransaction_ = false;
    try {
        owner_.conn.rollbackTrans();
    } catch (...) {  // the connection rolls back when it is released
    }
}

void yesno_cond::load() {
    // The combo is cleared and refilled, so a repeated load never duplicates items. Index 0 is the
    // prompt, 1 is yes and 2 is no.
    committed = false;
    choiceCombo->clear();
    choiceCombo->addItems({u"選択してください"_s, u"はい"_s, u"いいえ"_s});
    choiceCombo->setCurrentIndex(0);
    // If beginTrans() throws, inTransaction_ stays false, so nothing later tries to roll back.
    owner_.conn.beginTrans();
    inTransaction_ = true;
    const std::optional<QVariant> value = condrows::yesNoValue(owner_.conn, up_select_no, up_sno);
    // With no row, one is inserted and only three items are offered, so removing the setting
    // cannot be chosen. The new row survives only if OK commits.
    if (!value) {
        condrows::insertYesNoRow(owner_.conn, up_select_no, up_sno, up_field_id);
        return;
    }
    choiceCombo->addItem(u"設定解除"_s);
    // A Null value leaves the prompt selected; true selects index 1 and false selects index 2.
    if (!value->isNull()) choiceCombo->setCurrentIndex(value->toBool() ? 1 : 2);
}

void yesno_cond::onOk() {
    const QString choice = choiceCombo->currentText();
    // The dialog stays open and the transaction stays open.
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
        // If the store or the commit fails, the failure is reported and onOk() returns with
        // inTransaction_ still true. A later cancel then rolls the transaction back.
        owner_.conn.commitTrans();
    } catch (const std::exception& e) {
        condedit::reportFailure(this, e);
        return;
    }
    // These flags are cleared only after a successful commit, so done() does not roll back.
    inTransaction_ = false;
    committed = true;
    forms::msgBox(this, set ? u"設定完了！"_s : u"設定を解除した！"_s);
    try {
        // A failed refresh is only reported: the row is already stored, so the dialog still
        // accepts.
        owner_.refreshGrid();
    } catch (const std::exception& e) {
        condedit::reportFailure(this, e);
    }
    accept();
}

void yesno_cond::done(int result) {
    // This covers cancel, reject and window close, because each of them ends in done().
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
