/*
 * Changes the book password after checking the current one. onOk reads the stored PSWD from the
 * book's info row, requires the old entry to match it and the new entry to equal its confirmation,
 * checks the length, and then stores the new password. The dialog is accepted only after a
 * successful store; a db::Error is shown and the dialog stays open. A book must be open, because
 * program::AddrConn is dereferenced without a test.
 */
#include "lumaro/frmSetPassword.h"

#include "addressbook/BookDatabase.h"
#include "addressbook/BookPassword.h"
#include "addressbook/basCommon.h"
#include "lumaro/ProgramState.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/forms/ButtonRow.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

QLineEdit* passwordBox(QWidget* parent, const QString& name) {
    auto* box = forms::named(new QLineEdit(parent), name);
    // Password echo hides the typed characters in all three boxes.
    box->setEchoMode(QLineEdit::Password);
    return box;
}

}  // namespace

frmSetPassword::frmSetPassword(QWidget* parent) : QDialog(parent) {
    setObjectName(u"frmSetPassword"_s);
    setWindowTitle(u"パスワードの設定"_s);
    oldPasswordLabel = forms::named(new QLabel(u"旧パスワード"_s, this), u"oldPasswordLabel"_s);
    newPasswordLabel = forms::named(new QLabel(u"新パスワード"_s, this), u"newPasswordLabel"_s);
    confirmLabel = forms::named(new QLabel(u"新パスワードの確認"_s, this), u"confirmLabel"_s);
    oldPasswordEdit = passwordBox(this, u"oldPasswordEdit"_s);
    newPasswordEdit = passwordBox(this, u"newPasswordEdit"_s);
    confirmEdit = passwordBox(this, u"confirmEdit"_s);
    const forms::OkCancelRow buttons = forms::makeOkCancelRow(this);
    okButton = buttons.ok;
    cancelButton = buttons.cancel;

    auto* grid = new QGridLayout(this);
    grid->addWidget(oldPasswordLabel, 0, 0);
    grid->addWidget(oldPasswordEdit, 0, 1);
    grid->addWidget(newPasswordLabel, 1, 0);
    grid->addWidget(newPasswordEdit, 1, 1);
    grid->addWidget(confirmLabel, 2, 0);
    grid->addWidget(confirmEdit, 2, 1);
    grid->addLayout(buttons.row, 3, 0, 1, 2);
    // OK runs onOk instead of accept, so the dialog closes only from onOk's success path.
    connect(okButton, &QPushButton::clicked, this, &frmSetPassword::onOk);
}

void frmSetPassword::onOk() {
    db::Connection& book = *program::AddrConn;
    QString current;
    {
        db::Recordset info;
        basCommon::OpenInfo(book, info);
        // With no info row, current stays empty, and the old entry is matched against that.
        if (!info.eof()) current = basCommon::GetFieldText(info, u"PSWD"_s);
    }
    // Both failures give the same message, so the user is not told which entry was wrong.
    if (!bookpassword::matches(current, oldPasswordEdit->text()) || newPasswordEdit->text() != confirmEdit->text()) {
        forms::msgBox(this, u"パスワードが違います"_s);
        return;
    }
    // size() counts UTF-16 code units, so a character outside the Basic Multilingual Plane counts
    // as two.
    if (newPasswordEdit->text().size() > bookpassword::kMaxLength) {
        forms::msgBox(this, u"パスワードは16文字以内で入力してください"_s);
        return;
    }
    try {
        basCommon::SetDbPassword(book, newPasswordEdit->text());
    } catch (const db::Error& e) {
        forms::msgBox(this, u"パスワードを設定できませんでした\n"_s + e.message(), forms::Buttons::Ok, forms::Icon::Critical);
        return;
    }
    accept();
}
