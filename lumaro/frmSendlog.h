#pragma once

#include <QDialog>

class QPushButton;
namespace grid {
class FlexGrid;
}

// The log rows of one send job: recipient, destination, status, whether it may be sent again, and
// the result as a message. Read once, at load.
class frmSendlog : public QDialog {
    Q_OBJECT
public:
    explicit frmSendlog(QWidget* parent = nullptr);

    // Shows the log of the job modally; returns when the window has closed.
    void OpenForm(int SENDBOX_NO);

    // The message of a DETAIL_CODE: "" for none, the send result text below 10000, the mail error
    // text from 10000.
    static QString DetailText(const QString& detailCode);

    grid::FlexGrid* logGrid;
    QPushButton* closeButton;

private:
    void LoadSendlog();
    int sendboxNo = 0;
};
