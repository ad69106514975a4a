/*
 * A modal dialog that picks the fax line, either a HylaFAX server or a fax folder, fills its
 * widgets from the stored line, checks and tests the entries, and stores them. The constructor
 * builds the widgets, then load() fills them and sets which group is enabled; only after that are
 * the handlers connected. A password is kept as a reference into the secret store: passwordTyped_
 * turns true only when the user edits the field, and only then is the typed text used or stored.
 * onOk stores the password first, then the line, and closes the window only once both have
 * succeeded.
 */
#include "platform/fax/FaxLineSettings.h"

#include "platform/fax/FaxSettings.h"
#include "platform/fax/HylaFaxClient.h"
#include "platform/forms/ButtonRow.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/secrets/SecretStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryFile>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace fax {
namespace {

// The test button should not leave the user waiting for long on a server that does not answer.
constexpr int kTestTimeoutMs = 5000;

// The wait cursor while a test blocks the window.
struct Busy {
    // The override cursor is a stack, so each push here is paired with exactly one pop in the
    // destructor; copying is deleted to keep the pair. The pop also runs when an exception leaves
    // the scope.
    Busy() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Busy() { QApplication::restoreOverrideCursor(); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
};

}  // namespace

FaxLineSettings::FaxLineSettings(QWidget* parent) : QDialog(parent) {
    setObjectName(u"FaxLineSettings"_s);
    setWindowTitle(u"FAXの設定"_s);
    serverOption = forms::named(new QRadioButton(u"HylaFAXサーバー(&H)"_s, this), u"serverOption"_s);
    folderOption = forms::named(new QRadioButton(u"FAXフォルダー(&D)"_s, this), u"folderOption"_s);

    serverGroup = forms::named(new QGroupBox(u"HylaFAXサーバー"_s, this), u"serverGroup"_s);
    hostEdit = forms::named(new QLineEdit(serverGroup), u"hostEdit"_s);
    portSpin = forms::named(new QSpinBox(serverGroup), u"portSpin"_s);
    // With this range, the later static_cast to quint16 never truncates the port.
    portSpin->setRange(1, 65535);
    userEdit = forms::named(new QLineEdit(serverGroup), u"userEdit"_s);
    // The placeholder shows the name that testServer falls back to when this field is left empty.
    userEdit->setPlaceholderText(loginName());
    passwordEdit = forms::named(new QLineEdit(serverGroup), u"passwordEdit"_s);
    passwordEdit->setEchoMode(QLineEdit::Password);
    auto* serverForm = new QFormLayout(serverGroup);
    serverForm->addRow(u"サーバー(&S)"_s, hostEdit);
    serverForm->addRow(u"ポート(&R)"_s, portSpin);
    serverForm->addRow(u"ユーザー名(&U)"_s, userEdit);
    serverForm->addRow(u"パスワード(&W)"_s, passwordEdit);

    folderGroup = forms::named(new QGroupBox(u"FAXフォルダー"_s, this), u"folderGroup"_s);
    folderEdit = forms::named(new QLineEdit(folderGroup), u"folderEdit"_s);
    browseButton = forms::named(new QPushButton(u"参照(&B)..."_s, folderGroup), u"browseButton"_s);
    waitForResultsCheck =
        forms::named(new QCheckBox(u"送信結果のファイル（.done / .failed）を待つ(&A)"_s, folderGroup), u"waitForResultsCheck"_s);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folderEdit);
    folderRow->addWidget(browseButton);
    auto* folderForm = new QFormLayout(folderGroup);
    folderForm->addRow(u"フォルダー(&L)"_s, folderRow);
    folderForm->addRow(waitForResultsCheck);
    // The row's label names the edit, so that its key reaches the edit rather than the button.
    if (auto* label = qobject_cast<QLabel*>(folderForm->labelForField(folderRow))) label->setBuddy(folderEdit);

    resultTimeoutSpin = forms::named(new QSpinBox(this), u"resultTimeoutSpin"_s);
    // Whole minutes from 1 to 9999, stored as they are into resultTimeoutMinutes.
    resultTimeoutSpin->setRange(1, 9999);
    resultTimeoutSpin->setSuffix(u" 分"_s);
    auto* commonForm = new QFormLayout;
    commonForm->addRow(u"送信結果を待つ時間(&M)"_s, resultTimeoutSpin);

    testButton = forms::named(new QPushButton(u"接続テスト(&T)"_s, this), u"testButton"_s);
    const forms::OkCancelRow buttons = forms::makeOkCancelRow(this);
    okButton = buttons.ok;
    cancelButton = buttons.cancel;
    buttons.row->insertWidget(0, testButton);

    auto* kinds = new QHBoxLayout;
    kinds->addWidget(serverOption);
    kinds->addWidget(folderOption);
    kinds->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(kinds);
    layout->addWidget(serverGroup);
    layout->addWidget(folderGroup);
    layout->addLayout(commonForm);
    layout->addLayout(buttons.row);
    setMinimumWidth(460);

    // load() runs before the signals are connected, so its setChecked and setText calls trigger
    // none of the handlers; load calls showKind itself instead.
    load();
    // The two radio buttons share this parent, so they are mutually exclusive: choosing the folder
    // also toggles serverOption, and this one connection covers both choices.
    connect(serverOption, &QRadioButton::toggled, this, &FaxLineSettings::showKind);
    connect(passwordEdit, &QLineEdit::textEdited, this, [this] { passwordTyped_ = true; });
    connect(browseButton, &QPushButton::clicked, this, &FaxLineSettings::onBrowse);
    connect(testButton, &QPushButton::clicked, this, &FaxLineSettings::onTest);
    connect(okButton, &QPushButton::clicked, this, &FaxLineSettings::onOk);
}

void FaxLineSettings::load() {
    const LineSettings line = storedLine();
    // Where nothing is set up yet, the server comes first.
    (line.host.isEmpty() && !line.folder.isEmpty() ? folderOption : serverOption)->setChecked(true);
    hostEdit->setText(line.host);
    portSpin->setValue(line.port);
    userEdit->setText(line.user);
    passwordReference_ = line.passwordReference;
    // The stars only signal that a password is stored; the edit itself stays empty, so an
    // untouched field keeps the stored one.
    passwordEdit->setPlaceholderText(passwordReference_.isEmpty() ? QString() : u"********"_s);
    folderEdit->setText(line.folder);
    waitForResultsCheck->setChecked(line.waitForResults);
    resultTimeoutSpin->setValue(line.resultTimeoutMinutes);
    showKind();
}

void FaxLineSettings::showKind() {
    serverGroup->setEnabled(serverOption->isChecked());
    // Only enabling changes: the disabled group keeps its values, and onOk still saves them.
    folderGroup->setEnabled(!serverOption->isChecked());
}

void FaxLineSettings::onBrowse() {
    const QString folder = forms::getExistingDirectory(this, u"FAXフォルダーを選択してください"_s, folderEdit->text());
    if (!folder.isEmpty()) folderEdit->setText(folder);
}

bool FaxLineSettings::entriesUsable() {
    // Only the selected kind is checked. In folder mode the user name and password are not checked
    // at all. Each failure has already shown its message when false is returned.
    if (folderOption->isChecked()) {
        if (!folderEdit->text().trimmed().isEmpty()) return true;
        forms::msgBox(this, u"FAXフォルダーを入力してください"_s, forms::Buttons::Ok, forms::Icon::Exclamation);
        folderEdit->setFocus();
        return false;
    }
    if (hostEdit->text().trimmed().isEmpty()) {
        forms::msgBox(this, u"HylaFAXサーバーを入力してください"_s, forms::Buttons::Ok, forms::Icon::Exclamation);
        hostEdit->setFocus();
        return false;
    }
    // A line break would end the login command early: the rest would reach the server as a command of its own.
    if (oneLine(userEdit->text()) != userEdit->text() || oneLine(passwordEdit->text()) != passwordEdit->text()) {
        forms::msgBox(this, u"ユーザー名とパスワードに改行などの制御文字は使えません"_s, forms::Buttons::Ok,
                      forms::Icon::Exclamation);
        return false;
    }
    return true;
}

void FaxLineSettings::onTest() {
    if (!entriesUsable()) return;
    if (serverOption->isChecked())
        testServer();
    else
        testFolder();
}

void FaxLineSettings::testServer() {
    const QString host = hostEdit->text().trimmed();
    const auto port = static_cast<quint16>(portSpin->value());
    // An empty user means the login name, as the placeholder shows; onOk still stores the empty
    // text.
    const QString user = userEdit->text().trimmed().isEmpty() ? loginName() : userEdit->text().trimmed();
    try {
        // Unless the field was edited, the test uses the password stored under the reference, so
        // it checks what is actually saved.
        const QString password = passwordTyped_ ? passwordEdit->text() : readPassword(passwordReference_);
        // Busy is created inside the try, so when connectTo throws, the cursor is restored before
        // the catch shows its message box.
        Busy busy;
        HylaFaxClient client;
        client.setTimeout(kTestTimeoutMs);
        client.connectTo(host, port, user, password);
        // Logging in is all the test needs; quit ends the session before Busy goes away at the end
        // of the block.
        client.quit();
    } catch (const Error& e) {
        forms::msgBox(this, u"FAXサーバーに接続できませんでした\n"_s + e.reason(), forms::Buttons::Ok, forms::Icon::Exclamation);
        return;
    }
    forms::msgBox(this, u"FAXサーバー %1:%2 に %3 としてログインできました"_s.arg(host).arg(port).arg(user),
                  forms::Buttons::Ok, forms::Icon::Information);
}

void FaxLineSettings::testFolder() {
    const QString folder = folderEdit->text().trimmed();
    if (!QFileInfo(folder).isDir()) {
        forms::msgBox(this, u"FAXフォルダー %1 がありません"_s.arg(folder), forms::Buttons::Ok, forms::Icon::Exclamation);
        return;
    }
    // Writing is what the fax run does there: a file of its own that goes again at once.
    QTemporaryFile probe(QDir(folder).filePath(u".lumaro-fax-test-XXXXXX"_s));
    // "test\n" is 5 bytes, so any other count means a short write. flush makes a full disk or
    // quota show up here rather than at a later close.
    if (!probe.open() || probe.write("test\n") != 5 || !probe.flush()) {
        forms::msgBox(this, u"FAXフォルダー %1 に書き込めません\n%2"_s.arg(folder, probe.errorString()), forms::Buttons::Ok,
                      forms::Icon::Exclamation);
        return;
    }
    forms::msgBox(this, u"FAXフォルダー %1 に書き込めます"_s.arg(folder), forms::Buttons::Ok, forms::Icon::Information);
}

void FaxLineSettings::onOk() {
    if (!entriesUsable()) return;
    LineSettings line;
    // The server's name is what chooses it: without one the folder is the line.
    line.host = serverOption->isChecked() ? hostEdit->text().trimmed() : QString();
    // The port, user and folder are saved whichever kind is chosen, so switching back later finds
    // them again.
    line.port = static_cast<quint16>(portSpin->value());
    line.user = userEdit->text().trimmed();
    line.passwordReference = passwordReference_;
    line.folder = folderEdit->text().trimmed();
    line.waitForResults = waitForResultsCheck->isChecked();
    line.resultTimeoutMinutes = resultTimeoutSpin->value();
    // Without an edit, the old reference stays as copied above, and the secret store is left
    // untouched.
    if (passwordTyped_) {
        try {
            line.passwordReference = storePassword(passwordEdit->text());
        } catch (const secrets::Error& e) {
            // Nothing is stored: the settings would otherwise name a password that is not there.
            forms::msgBox(this, u"パスワードを保存できませんでした\n"_s + QString::fromUtf8(e.what()), forms::Buttons::Ok,
                          forms::Icon::Critical);
            return;
        }
        // A password typed empty drops the old one from the secret service.
        if (line.passwordReference.isEmpty()) removePassword(passwordReference_);
    }
    if (QString why; !storeLine(line, &why)) {
        // The line stays as it was set up: the window stays open for another try.
        forms::msgBox(this, u"FAXの設定を保存できませんでした\n"_s + why, forms::Buttons::Ok, forms::Icon::Critical);
        return;
    }
    accept();
}

bool offerLineSettings(QWidget* parent) {
    // A line that is already set up returns at once, without asking the user anything.
    if (isSetUp()) return true;
    if (forms::msgBox(parent, u"FAXの送信先が設定されていません。FAXの設定を開きますか？"_s, forms::Buttons::YesNo,
                      forms::Icon::Question) != forms::Answer::Yes)
        return false;
    FaxLineSettings window(parent);
    // Accepted only follows a successful storeLine; isSetUp is then checked again against the
    // stored settings, so the result reflects what was actually saved.
    return forms::execModal(&window) == QDialog::Accepted && isSetUp();
}

}  // namespace fax
