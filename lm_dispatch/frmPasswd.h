#pragma once

#include "lm_dispatch/lm_dispatch_export.h"

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

// The POP login of an account that lacks it: userid and passwd in, the values typed out on OK. Closing
// the window otherwise leaves them as set.
class LM_DISPATCH_EXPORT frmPasswd : public QDialog {
    Q_OBJECT
public:
    explicit frmPasswd(QWidget* parent = nullptr);

    QString userid;
    QString passwd;

    QLineEdit* useridEdit;
    QLineEdit* passwordEdit;
    QPushButton* okButton;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onOk();
};
