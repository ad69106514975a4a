#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Sets, changes or removes the book password of the open book.
class frmSetPassword : public QDialog {
    Q_OBJECT
public:
    explicit frmSetPassword(QWidget* parent = nullptr);

    QLabel* oldPasswordLabel;
    QLabel* newPasswordLabel;
    QLabel* confirmLabel;
    QLineEdit* oldPasswordEdit;
    QLineEdit* newPasswordEdit;
    QLineEdit* confirmEdit;
    QPushButton* okButton;
    QPushButton* cancelButton;

private:
    void onOk();
};
