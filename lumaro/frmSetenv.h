#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// The application settings kept in the SETENV row of base.mdb.
class frmSetenv : public QDialog {
    Q_OBJECT
public:
    explicit frmSetenv(QWidget* parent = nullptr);

    QLineEdit* TextUserid;
    QLineEdit* TextEnqSite;
    QLineEdit* TextReturnAddress;
    QLineEdit* TextGaisen;
    QPushButton* CommandOk;
    QPushButton* CommandCancel;

private:
    void ok();
};
