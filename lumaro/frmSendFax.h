#pragma once

#include "lumaro/SendSetupForm.h"

#include <QString>

// The fax send set-up ("ＦＡＸ送信"): a fax-capable content and the form of it to send (text, HTML or
// the Word document), a sender account, the job's title, which addresses of the main window's selection
// and which fax field; "実行(&G)" runs the job through the sending engine, "ﾌﾟﾚﾋﾞｭｰ(&P)..." shows it merged.
class frmSendFax : public SendSetupForm {
    Q_OBJECT
public:
    explicit frmSendFax(QWidget* owner);

    // Adds the name of each of FAX1, FAX2, FAX3 that the book has to combo, its id to FaxFieldIds at the
    // item's index. The list is not cleared first.
    void InitUsingFaxType(db::Connection& conn, QComboBox* combo);

    QString FaxFieldIds[4];

    QLineEdit* titleEdit = nullptr;
    QComboBox* faxFieldCombo = nullptr;

private:
    bool readyToRun() override;
    void runJob() override;
};
