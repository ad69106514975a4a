#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// The application settings kept in the SETENV row of base.mdb.
class frmSetenv : public QDialog {
    Q_OBJECT
public:
    explicit frmSetenv(QWidget* parent = nullptr);

    QLineEdit* userIdEdit;
    QLineEdit* questionnaireSiteEdit;
    QLineEdit* returnAddressEdit;
    QLineEdit* faxOutsideLineEdit;
    QPushButton* okButton;
    QPushButton* cancelButton;

private:
    void onOk();
};
