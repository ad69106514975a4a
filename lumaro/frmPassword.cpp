/*
 * A password dialog checks the typed text against p_password through bookpassword::matches. A
 * wrong password shows a message and leaves the dialog open for another try. The right one sets
 * r_status and accepts. The caller fills p_password before showing the dialog and reads r_status
 * afterwards.
 */
#include "lumaro/frmPassword.h"

#include "addressbook/BookPassword.h"
#include "platform/forms/ButtonRow.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

frmPassword::frmPassword(QWidget* parent) : QDialog(parent) {
    setObjectName(u"frmPassword"_s);
    setWindowTitle(u"パスワード入力"_s);
    passwordLabel = forms::named(new QLabel(u"パスワード"_s, this), u"passwordLabel"_s);
    passwordEdit = forms::named(new QLineEdit(this), u"passwordEdit"_s);
    passwordEdit->setEchoMode(QLineEdit::Password);
    const forms::OkCancelRow buttons = forms::makeOkCancelRow(this);
    okButton = buttons.ok;
    cancelButton = buttons.cancel;

    auto* grid = new QGridLayout(this);
    grid->addWidget(passwordLabel, 0, 0);
    grid->addWidget(passwordEdit, 0, 1);
    grid->addLayout(buttons.row, 1, 0, 1, 2);
    // Only OK is connected here. Cancel leaves r_status false.
    connect(okButton, &QPushButton::clicked, this, &frmPassword::onOk);
}

void frmPassword::onOk() {
    if (!bookpassword::matches(p_password, passwordEdit->text())) {
        forms::msgBox(this, u"パスワードが違います"_s);
        return;
    }
    // r_status is set before accept, so it is already true when the dialog's result is seen.
    r_status = true;
    accept();
}
