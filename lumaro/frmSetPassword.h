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

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLineEdit* TextOld;
    QLineEdit* TextNew;
    QLineEdit* TextAgain;
    QPushButton* CommandOk;
    QPushButton* CommandCancel;

private:
    void ok();
};
