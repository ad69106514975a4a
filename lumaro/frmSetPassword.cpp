#include "frmSetPassword.h"

#include "BookDatabase.h"
#include "BookPassword.h"
#include "ButtonRow.h"
#include "Connection.h"
#include "Error.h"
#include "MessageBox.h"
#include "Module1.h"
#include "basCommon.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

QLineEdit* passwordBox(QWidget* parent, const QString& name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setEchoMode(QLineEdit::Password);
    return box;
}

}  // namespace

frmSetPassword::frmSetPassword(QWidget* parent) : QDialog(parent) {
    setObjectName(u"frmSetPassword"_s);
    setWindowTitle(u"パスワードの設定"_s);
    Label1 = new QLabel(u"旧パスワード"_s, this);
    Label2 = new QLabel(u"新パスワード"_s, this);
    Label3 = new QLabel(u"新パスワードの確認"_s, this);
    Label1->setObjectName(u"Label1"_s);
    Label2->setObjectName(u"Label2"_s);
    Label3->setObjectName(u"Label3"_s);
    TextOld = passwordBox(this, u"TextOld"_s);
    TextNew = passwordBox(this, u"TextNew"_s);
    TextAgain = passwordBox(this, u"TextAgain"_s);
    const forms::OkCancelRow buttons = forms::makeOkCancelRow(this);
    CommandOk = buttons.ok;
    CommandCancel = buttons.cancel;

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(TextOld, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(TextNew, 1, 1);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(TextAgain, 2, 1);
    grid->addLayout(buttons.row, 3, 0, 1, 2);
    connect(CommandOk, &QPushButton::clicked, this, &frmSetPassword::ok);
}

void frmSetPassword::ok() {
    db::Connection& book = *Module1::AddrConn;
    QString current;
    {
        db::Recordset info;
        basCommon::OpenInfo(book, info);
        if (!info.eof()) current = basCommon::GetFieldText(info, u"PSWD"_s);
    }
    if (!bookpassword::matches(current, TextOld->text()) || TextNew->text() != TextAgain->text()) {
        forms::msgBox(this, u"パスワードが違います"_s);
        return;
    }
    if (TextNew->text().size() > bookpassword::kMaxLength) {
        forms::msgBox(this, u"パスワードは16文字以内で入力してください"_s);
        return;
    }
    try {
        basCommon::SetDbPassword(book, TextNew->text());
    } catch (const db::Error& e) {
        forms::msgBox(this, u"パスワードを設定できませんでした\n"_s + e.message(), forms::Buttons::Ok, forms::Icon::Critical);
        return;
    }
    accept();
}
