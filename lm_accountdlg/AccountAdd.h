#pragma once

#include "lm_accountdlg/lm_accountdlg_export.h"

#include <QDialog>

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace accountdlg {

class AccountBrowse;

// The account editor: a new account, an update or a copy, by the tree window's mode, which also sets
// the caption. It starts with empty boxes; the tree window fills them for an update or copy. The stored
// password is never shown: the box stays empty (a placeholder says one is kept) and a password is written
// only when one is typed.
class LM_ACCOUNTDLG_EXPORT AccountAdd : public QDialog {
    Q_OBJECT
public:
    explicit AccountAdd(AccountBrowse& browser);

    QLineEdit* accountNameEdit;
    QLineEdit* senderNameEdit;
    QLineEdit* senderAddressEdit;
    QLineEdit* smtpHostEdit;
    QLineEdit* smtpPortEdit;
    QLineEdit* popHostEdit;
    QLineEdit* popPortEdit;
    QLineEdit* userIdEdit;
    QLineEdit* passwordEdit;
    QLineEdit* officeNameEdit;
    QLineEdit* officeSectionEdit;
    QLineEdit* telNumberEdit;
    QLineEdit* faxNumberEdit;
    QLineEdit* handyEdit;
    QLineEdit* address1Edit;
    QLineEdit* address2Edit;
    QGroupBox* mailFrame;
    QGroupBox* faxFrame;
    QPushButton* signatureButton;
    QPushButton* okButton;
    QPushButton* cancelButton;

    // Shows that a password is stored without showing it.
    void showStoredPassword(bool stored);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onOk();
    void onSignature();

    AccountBrowse& browser_;
    bool passwordTyped_ = false;
};

}  // namespace accountdlg
