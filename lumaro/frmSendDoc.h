#pragma once

#include "lumaro/SendSetupForm.h"

#include <memory>

// The document print set-up ("プリント"): a content and the form of it to print (text, HTML, Word), a
// title, which addresses of the main window's selection and the printer; "実行" makes that printer the
// program's default printer and runs the job through the sending engine. Its own connection to the book
// serves the content checks until the job starts.
class frmSendDoc : public SendSetupForm {
    Q_OBJECT
public:
    explicit frmSendDoc(QWidget* owner);
    ~frmSendDoc() override;

    QLineEdit* titleEdit = nullptr;
    QComboBox* printerCombo = nullptr;
    QLineEdit* folderEdit = nullptr;
    QPushButton* folderButton = nullptr;

private:
    db::Connection* contentConnection() const override;
    bool readyToRun() override;
    void runJob() override;
    void onFolder();

    std::unique_ptr<db::Connection> DialogConn;
};
