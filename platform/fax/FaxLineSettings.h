#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace fax {

// The fax line's own set-up: a HylaFAX server (server, port, user, password) or a fax folder (and whether
// to wait for the result files there), and how long a run waits for outcomes. 接続テスト tries the line as
// entered: it logs in to the server, or writes a file into the folder and removes it. OK stores the line in
// the settings (FaxSettings.h) and a typed password in the secret store; a stored password is never shown.
class FaxLineSettings : public QDialog {
    Q_OBJECT
public:
    explicit FaxLineSettings(QWidget* parent = nullptr);

    QRadioButton* serverOption = nullptr;
    QRadioButton* folderOption = nullptr;
    QGroupBox* serverGroup = nullptr;
    QLineEdit* hostEdit = nullptr;
    QSpinBox* portSpin = nullptr;
    QLineEdit* userEdit = nullptr;
    QLineEdit* passwordEdit = nullptr;  // empty, with a mask for a stored password, until typed into
    QGroupBox* folderGroup = nullptr;
    QLineEdit* folderEdit = nullptr;
    QPushButton* browseButton = nullptr;
    QCheckBox* waitForResultsCheck = nullptr;
    QSpinBox* resultTimeoutSpin = nullptr;
    QPushButton* testButton = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

private:
    void load();
    void showKind();
    void onBrowse();
    void onTest();
    void onOk();
    // Says what is missing or unusable for the chosen kind; false then.
    bool entriesUsable();
    void testServer();
    void testFolder();

    QString passwordReference_;  // as stored when the window opened
    bool passwordTyped_ = false;
};

// When no fax line is set up, says so and offers the window. True when a line is set up, already or once
// the window has been closed with OK.
bool offerLineSettings(QWidget* parent);

}  // namespace fax
