#pragma once

#include "lm_accountdlg/lm_accountdlg_export.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace accountdlg {

class AccountBrowse;

// The account folder dialog: a new folder under the node clicked (mode NewFolder) or its new name
// (RenameFolder).
// Single quotes are taken out of the name as it changes.
class LM_ACCOUNTDLG_EXPORT FolderAdd : public QDialog {
    Q_OBJECT
public:
    explicit FolderAdd(AccountBrowse& browser);

    QLineEdit* nameEdit;
    QPushButton* okButton;
    QPushButton* cancelButton;

private:
    void onOk();

    AccountBrowse& browser_;
};

// The signature window: OK and ｷｬﾝｾﾙ both only hide it, so the text typed stays and is saved with the
// account whichever closed it. Single quotes are taken out as the text changes.
class LM_ACCOUNTDLG_EXPORT Sign : public QDialog {
    Q_OBJECT
public:
    explicit Sign(QWidget* parent);

    QPlainTextEdit* signatureEdit;
    QPushButton* okButton;
    QPushButton* cancelButton;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// Drops every single quote from text; true when there was one.
LM_ACCOUNTDLG_EXPORT bool removeQuotes(QString& text);

}  // namespace accountdlg
