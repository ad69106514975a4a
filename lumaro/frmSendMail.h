#pragma once

#include "lumaro/SendSetupForm.h"

#include <QString>

class QAction;

// The mail send set-up ("メール送信"): a content, a sender account, the subject, which addresses of the
// main window's selection and which mail field; "送信" runs the job through the sending engine.
class frmSendMail : public SendSetupForm {
    Q_OBJECT
public:
    explicit frmSendMail(QWidget* owner);

    // Adds the name of each of MAIL1, MAIL2, MAIL3 that the book has to combo, its id to MailFieldIds
    // at the item's index. The list is not cleared first.
    void InitUsingMailType(db::Connection& conn, QComboBox* combo);

    // The toolbar's button with that key ("preview", "send", "cancel").
    QAction* button(const QString& key) const;

    QString MailFieldIds[4];

    QLineEdit* subjectEdit = nullptr;
    QComboBox* mailFieldCombo = nullptr;
    QToolBar* toolBar = nullptr;

private:
    bool checkTargets() override;
    void runJob() override;
};
