#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace xfer {
struct TransferSession;
}

// The profile name window: a profile's name and application type, stored by next, which goes on to the
// mapping screen. Closing it by any means ends the transfer.
class Add_Profile : public QDialog {
    Q_OBJECT
public:
    explicit Add_Profile(xfer::TransferSession& session);

    bool IS_ADD = true;  // adds a profile; false: alters the chosen one

    // Alter: the chosen profile's name and application type.
    void setProfile(const QString& name, const QString& appId);

    QLineEdit* profileNameEdit() const { return profileNameEdit_; }
    QComboBox* appNameCombo() const { return appNameCombo_; }

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onNext();
    void onPrevious();
    bool saveProfile();
    void message(const QString& text);

    xfer::TransferSession& session_;
    QLabel* profileLabel_;
    QLabel* appLabel_;
    QLineEdit* profileNameEdit_;
    QComboBox* appNameCombo_;
    QPushButton* previousButton_;
    QPushButton* nextButton_;
    QPushButton* cancelButton_;
};
