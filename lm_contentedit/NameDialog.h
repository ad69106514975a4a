#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class content;

// The frame of the item and folder dialogs: one label and name box, OK and ｷｬﾝｾﾙ below at the right.
// A rename starts with the node's stored name; OK is the dialog's own.
class NameDialog : public QDialog {
    Q_OBJECT
public:
    QLabel* nameLabel;
    QLineEdit* nameEdit;
    QPushButton* okButton;
    QPushButton* cancelButton;

protected:
    NameDialog(content& library, const QString& objectName, const QString& caption, const QString& label, int heightTwips);
    // The name typed, checked: "" (after its message) when it is missing or too long.
    QString checkedName(const QString& missing, const QString& tooLong);
    virtual void onOk() = 0;

    content& library_;
    QString storedName_;  // a rename's name as stored when the dialog opened
};
