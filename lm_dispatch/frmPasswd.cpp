/*
 * Asks for a POP login in a dialog: userid and passwd go into the fields at each show and come
 * back only on OK.
 */
#include "lm_dispatch/frmPasswd.h"

#include "platform/forms/Named.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

frmPasswd::frmPasswd(QWidget* parent) : QDialog(parent) {
    setObjectName(u"frmPasswd"_s);
    setWindowTitle(u"認証入力"_s);
    useridEdit = forms::named(new QLineEdit(this), u"useridEdit"_s);
    passwordEdit = forms::named(new QLineEdit(this), u"passwordEdit"_s);
    passwordEdit->setEchoMode(QLineEdit::Password);
    okButton = forms::named(new QPushButton(u"OK(&O)"_s, this), u"okButton"_s);
    okButton->setDefault(true);
    auto* layout = new QFormLayout(this);
    layout->addRow(u"ログインID"_s, useridEdit);
    layout->addRow(u"パスワード"_s, passwordEdit);
    layout->addRow(okButton);
    connect(okButton, &QPushButton::clicked, this, &frmPasswd::onOk);
}

void frmPasswd::showEvent(QShowEvent* event) {
    // Filled at show time, not in the constructor, so values set after construction and before
    // exec appear.
    useridEdit->setText(userid);
    passwordEdit->setText(passwd);
    QDialog::showEvent(event);
}

void frmPasswd::onOk() {
    // Only this path copies the fields back; Escape or the frame close leaves userid and passwd as
    // they were.
    userid = useridEdit->text();
    passwd = passwordEdit->text();
    accept();
}
