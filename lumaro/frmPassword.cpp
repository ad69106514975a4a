#include "frmPassword.h"

#include "BookPassword.h"
#include "ButtonRow.h"
#include "MessageBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

frmPassword::frmPassword(QWidget* parent) : QDialog(parent) {
    setObjectName(u"frmPassword"_s);
    setWindowTitle(u"パスワード入力"_s);
    Label1 = new QLabel(u"パスワード"_s, this);
    Label1->setObjectName(u"Label1"_s);
    TextPassword = new QLineEdit(this);
    TextPassword->setObjectName(u"TextPassword"_s);
    TextPassword->setEchoMode(QLineEdit::Password);
    const forms::OkCancelRow buttons = forms::makeOkCancelRow(this);
    CommandOk = buttons.ok;
    CommandCancel = buttons.cancel;

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(TextPassword, 0, 1);
    grid->addLayout(buttons.row, 1, 0, 1, 2);
    connect(CommandOk, &QPushButton::clicked, this, &frmPassword::ok);
}

void frmPassword::ok() {
    if (!bookpassword::matches(p_password, TextPassword->text())) {
        forms::msgBox(this, u"パスワードが違います"_s);
        return;
    }
    r_status = true;
    accept();
}
