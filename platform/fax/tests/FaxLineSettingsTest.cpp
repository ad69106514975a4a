/*
 * Drives the FaxLineSettings window through its public widgets. Each test checks what the window
 * stores in the Lumaro/Settings group, what it shows through the scripted messages and dialogs,
 * and what fax::configuredProgram and fax::offerLineSettings make of the stored line. Every test
 * starts from an empty Settings group and no cipher key file under test-mode standard paths, and
 * TearDown empties both the program factory and the settings again. Connection tests use a local
 * hfaxd (PrivateHylafax), a ScriptedHylafax or a port nothing listens on. Disk failures use
 * SmallDisk and ReadOnlyMount, and those tests skip when either cannot be set up.
 */
#include "platform/fax/FaxLineSettings.h"
#include "platform/fax/FaxSettings.h"
#include "platform/fax/testing/PrivateHylafax.h"
#include "platform/fax/testing/ScriptedHylafax.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Settings.h"
#include "platform/files/testing/ReadOnlyMount.h"
#include "platform/files/testing/SmallDisk.h"
#include "platform/secrets/FileCipher.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include <pwd.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using fax::FaxLineSettings;

class FaxLineSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Keeps settings and key files in the test locations instead of the account's own.
        QStandardPaths::setTestModeEnabled(true);
        qputenv("LUMARO_SECRET_STORE", "file");
        clearSettings();
        // With no key file at the start, CancelStoresNothing can tell whether any password was
        // stored.
        QFile::remove(secrets::filecipher::keyFilePath());
    }
    void TearDown() override {
        // A factory set by one test would otherwise decide what configuredProgram returns in the
        // next.
        fax::setProgramFactory({});
        clearSettings();
    }
    // Removes the whole group that put and get use, under the same organization and application
    // names.
    static void clearSettings() { QSettings(u"Lumaro"_s, u"Lumaro"_s).remove(u"Settings"_s); }
    static void put(const QString& key, const QString& value) { forms::saveSetting(u"Lumaro"_s, u"Settings"_s, key, value); }
    static QString get(const QString& key) { return forms::getSetting(u"Lumaro"_s, u"Settings"_s, key); }
    // The settings file as it lies on the disk.
    static QByteArray settingsFile() {
        QSettings s(u"Lumaro"_s, u"Lumaro"_s);
        // Writes out pending changes first, so the bytes match what put stored. A missing file
        // reads as empty, so before/after comparisons also hold when there is no file.
        s.sync();
        QFile f(s.fileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // As typed: one key event carrying the whole text (kana included), so the edit counts it as edited.
    static void typeInto(QLineEdit* edit, const QString& text) {
        // Clearing emits no textEdited, so an empty text does not count as edited by itself.
        edit->clear();
        if (text.isEmpty()) return;
        // QLineEdit inserts the event's text, so one event puts in a whole string and emits
        // textEdited, as typing does.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(edit, &key);
    }
    // A line on a server: host, port and user typed, the password only when given.
    static void enterServer(FaxLineSettings& w, const QString& host, int port, const QString& user,
                            const QString& password = {}) {
        // Checked first: the server group is disabled otherwise, and a disabled widget does not
        // take key events.
        w.serverOption->setChecked(true);
        typeInto(w.hostEdit, host);
        w.portSpin->setValue(port);
        typeInto(w.userEdit, user);
        // An empty argument leaves the password edit untouched, so a stored password stays as it
        // is.
        if (!password.isEmpty()) typeInto(w.passwordEdit, password);
    }
    static quint16 unusedPort() {
        // Port 0 picks a free port, and the probe stops listening on return, so nothing answers
        // there afterwards. If listening fails, the fallback is port 1.
        QTcpServer probe;
        return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 1;
    }

    // The tests read back what the window showed through texts(), shown(), fileRequests() and
    // modalsShown(), and script answers with answer(), chooseFile() and onModal().
    forms::ScriptedMessages messages;
    forms::ScriptedDialogs dialogs;
};

TEST_F(FaxLineSettingsTest, TheFieldsShowTheStoredLine) {
    put(u"FaxHost"_s, u"fax.example.jp"_s);
    put(u"FaxPort"_s, u"4600"_s);
    put(u"FaxUser"_s, u"soumu"_s);
    put(u"FaxPassword"_s, fax::storePassword(u"kagi"_s));
    put(u"FaxFolder"_s, u"/srv/fax"_s);
    put(u"FaxFolderResults"_s, u"1"_s);
    put(u"FaxResultTimeout"_s, u"15"_s);
    {
        FaxLineSettings w;
        EXPECT_EQ(w.windowTitle(), u"FAXの設定"_s);
        EXPECT_TRUE(w.serverOption->isChecked());
        EXPECT_TRUE(w.serverGroup->isEnabled());
        EXPECT_FALSE(w.folderGroup->isEnabled());
        EXPECT_EQ(w.hostEdit->text(), u"fax.example.jp"_s);
        EXPECT_EQ(w.portSpin->value(), 4600);
        EXPECT_EQ(w.userEdit->text(), u"soumu"_s);
        // A stored password is never shown, only that there is one.
        EXPECT_TRUE(w.passwordEdit->text().isEmpty());
        EXPECT_EQ(w.passwordEdit->placeholderText(), u"********"_s);
        EXPECT_EQ(w.folderEdit->text(), u"/srv/fax"_s);
        EXPECT_TRUE(w.waitForResultsCheck->isChecked());
        EXPECT_EQ(w.resultTimeoutSpin->value(), 15);
    }
    // An empty FaxHost, with FaxFolder still stored, is what selects the folder option.
    put(u"FaxHost"_s, QString());
    {
        FaxLineSettings w;
        EXPECT_TRUE(w.folderOption->isChecked());
        EXPECT_FALSE(w.serverGroup->isEnabled());
        EXPECT_TRUE(w.folderGroup->isEnabled());
    }
    // With nothing stored: the server option, port 4559, a 60 minute timeout, the login name as
    // the user placeholder, and no password placeholder.
    clearSettings();
    {
        FaxLineSettings w;
        EXPECT_TRUE(w.serverOption->isChecked());
        EXPECT_EQ(w.portSpin->value(), 4559);
        EXPECT_EQ(w.resultTimeoutSpin->value(), 60);
        EXPECT_EQ(w.userEdit->placeholderText(), fax::loginName());
        EXPECT_TRUE(w.passwordEdit->placeholderText().isEmpty());
    }
}

TEST_F(FaxLineSettingsTest, OkStoresTheServerAndThePasswordOnlyInTheSecretStore) {
    // Kana, a space, a quote and a backslash, so that any escaping on the way into the store and
    // back shows up in the comparison.
    const QString password = u"ひみつ pass\"word\\"_s;
    FaxLineSettings w;
    w.show();
    // The spaces around the host are expected to be trimmed when it is stored.
    enterServer(w, u" fax.example.jp "_s, 4600, u"soumu"_s, password);
    w.resultTimeoutSpin->setValue(5);
    w.okButton->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'/').toStdString();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Accepted);

    EXPECT_EQ(get(u"FaxHost"_s), u"fax.example.jp"_s);
    EXPECT_EQ(get(u"FaxPort"_s), u"4600"_s);
    EXPECT_EQ(get(u"FaxUser"_s), u"soumu"_s);
    EXPECT_EQ(get(u"FaxResultTimeout"_s), u"5"_s);
    const QString reference = get(u"FaxPassword"_s);
    // Only a reference in the secret store's format is stored. readPassword turns it back into the
    // password.
    EXPECT_TRUE(reference.startsWith(u"lmsec:gcm1:"_s)) << reference.toStdString();
    EXPECT_EQ(fax::readPassword(reference), password);
    const QByteArray file = settingsFile();
    EXPECT_TRUE(file.contains("FaxHost=fax.example.jp"));
    // The password's UTF-8 bytes must not appear anywhere in the settings file.
    EXPECT_FALSE(file.contains(password.toUtf8()));

    QString notSetUp;
    const std::unique_ptr<fax::FaxProgram> program = fax::configuredProgram(&notSetUp);
    ASSERT_NE(program, nullptr);
    // The stored host and port become the program's printer name.
    EXPECT_EQ(program->printerName(), u"HylaFAX fax.example.jp:4600"_s);
    EXPECT_EQ(fax::resultTimeoutMinutes(), 5);
}

// The folder is chosen with the folder dialog; choosing it lets the server's name go (the name is what
// would choose the server), the rest of the server's entries stay for a later return to it.
TEST_F(FaxLineSettingsTest, ChoosingTheFolderStoresItAndLetsTheServerGo) {
    put(u"FaxHost"_s, u"fax.example.jp"_s);
    put(u"FaxUser"_s, u"soumu"_s);
    const QString reference = fax::storePassword(u"kagi"_s);
    put(u"FaxPassword"_s, reference);
    QTemporaryDir folder;
    FaxLineSettings w;
    w.show();
    w.folderOption->setChecked(true);
    EXPECT_FALSE(w.serverGroup->isEnabled());
    // Scripts the answer for the next file dialog, so it must be set before Browse is clicked.
    dialogs.chooseFile(folder.path());
    w.browseButton->click();
    ASSERT_EQ(dialogs.fileRequests().size(), 1);
    EXPECT_EQ(dialogs.fileRequests()[0].title, u"FAXフォルダーを選択してください"_s);
    EXPECT_EQ(w.folderEdit->text(), folder.path());
    w.waitForResultsCheck->setChecked(true);
    w.okButton->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);

    EXPECT_TRUE(get(u"FaxHost"_s).isEmpty());
    EXPECT_EQ(get(u"FaxFolder"_s), folder.path());
    EXPECT_EQ(get(u"FaxFolderResults"_s), u"1"_s);
    EXPECT_EQ(get(u"FaxUser"_s), u"soumu"_s);
    // The same reference, not a new one: the password was not stored again.
    EXPECT_EQ(get(u"FaxPassword"_s), reference);
    const std::unique_ptr<fax::FaxProgram> program = fax::configuredProgram(nullptr);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->printerName(), folder.path());
}

TEST_F(FaxLineSettingsTest, CancelStoresNothing) {
    put(u"FaxFolder"_s, u"/srv/fax"_s);
    // Taken after put, so any write by the window would change these bytes.
    const QByteArray before = settingsFile();
    FaxLineSettings w;
    w.show();
    enterServer(w, u"fax.example.jp"_s, 4600, u"soumu"_s, u"kagi"_s);
    w.resultTimeoutSpin->setValue(3);
    w.cancelButton->click();
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_EQ(settingsFile(), before);
    EXPECT_FALSE(QFile::exists(secrets::filecipher::keyFilePath()));  // no password went anywhere
}

// A settings file its disk cannot take, full or read-only: OK says why, naming the file and the system's
// reason, stores nothing and keeps the window open for another try.
TEST_F(FaxLineSettingsTest, ASaveTheDiskRefusesSaysWhyAndStoresNothing) {
    const struct {
        const char* what;
        bool readOnly;
        QString why;
    } cases[] = {
        {"a full disk", false, u"ディスクの空きが足りません"_s},
        {"a read-only folder", true, u"書き込めません: "_s + qt_error_string(EROFS)},
    };
    for (const auto& trial : cases) {
        SCOPED_TRACE(trial.what);
        // A 256 KiB disk. If it cannot be made, the test skips; GTEST_SKIP returns from the test
        // body, so the remaining cases are skipped too.
        files::testing::SmallDisk disk(256 * 1024);
        if (!disk.missing().isEmpty()) GTEST_SKIP() << disk.missing().toStdString();
        const QString configuration = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        // Points QSettings at the small disk. The guard restores the path on every way out of the
        // loop body, ASSERT returns included.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, disk.path());
        const auto restore = qScopeGuard([&] { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configuration); });
        // Stored while the disk can still take it, so there is a file to compare against
        // afterwards.
        put(u"FaxFolder"_s, u"/srv/fax"_s);
        const QString file = QSettings(u"Lumaro"_s, u"Lumaro"_s).fileName();
        // Confirms the settings file really lies on the small disk before its disk is made to
        // refuse.
        ASSERT_TRUE(file.startsWith(disk.path())) << file.toStdString();
        const QByteArray before = settingsFile();
        std::unique_ptr<files::testing::ReadOnlyMount> readOnly;
        if (trial.readOnly) {
            // The disk's folder is mounted over itself read-only.
            readOnly = std::make_unique<files::testing::ReadOnlyMount>(disk.path(), disk.path());
            if (!readOnly->problem().isEmpty()) GTEST_SKIP() << readOnly->problem().toStdString();
        } else {
            ASSERT_TRUE(disk.fill(0));
        }
        QTemporaryDir folder;
        messages.clear();
        FaxLineSettings w;
        w.show();
        w.folderOption->setChecked(true);
        w.folderEdit->setText(folder.path());
        w.okButton->click();
        // The message names the settings file and gives the system's reason after a colon.
        EXPECT_EQ(messages.texts(), QStringList{u"FAXの設定を保存できませんでした\n%1: %2"_s.arg(file, trial.why)});
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(settingsFile(), before);
        EXPECT_EQ(get(u"FaxFolder"_s), u"/srv/fax"_s);
        // The mount goes first, so clearSettings acts on a writable folder. The path guard and
        // then the disk are released after it, in reverse order of declaration.
        readOnly.reset();
        clearSettings();
    }
}

// What cannot make a line is named; the window stays open and nothing is stored.
TEST_F(FaxLineSettingsTest, MissingOrUnusableEntriesAreNamedAndNothingIsStored) {
    struct Case {
        const char* what;
        bool folder;
        QString host;
        QString user;
        QString password;
        QString message;
    };
    // One message covers control characters in either the user or the password.
    const QString controls = u"ユーザー名とパスワードに改行などの制御文字は使えません"_s;
    const Case cases[] = {
        {"no server", false, u"  "_s, {}, {}, u"HylaFAXサーバーを入力してください"_s},
        {"no folder", true, u"fax.example.jp"_s, {}, {}, u"FAXフォルダーを入力してください"_s},
        {"line break in the user", false, u"fax.example.jp"_s, u"soumu\r\nJKILL"_s, {}, controls},
        {"line break in the password", false, u"fax.example.jp"_s, {}, u"kagi\nQUIT"_s, controls},
    };
    // One snapshot for all cases, compared after the last one.
    const QByteArray before = settingsFile();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        FaxLineSettings w;
        w.show();
        w.hostEdit->setText(c.host);
        w.userEdit->setText(c.user);
        if (!c.password.isEmpty()) {
            w.passwordEdit->setText(c.password);
            // setText emits no textEdited, so it is emitted by hand; otherwise the window would
            // not take the password as entered.
            Q_EMIT w.passwordEdit->textEdited(c.password);  // as typed (pasted)
        }
        (c.folder ? w.folderOption : w.serverOption)->setChecked(true);
        w.okButton->click();
        EXPECT_EQ(messages.texts(), QStringList{c.message});
        EXPECT_TRUE(w.isVisible());
        // The test button checks the same before it connects anywhere.
        messages.clear();
        // The same check happens before any connection is tried, so the same single message is
        // expected.
        w.testButton->click();
        EXPECT_EQ(messages.texts(), QStringList{c.message});
    }
    EXPECT_EQ(settingsFile(), before);
}

// The password is stored only when typed: left alone it stays, typed empty it goes.
TEST_F(FaxLineSettingsTest, APasswordLeftAloneStaysAndOneTypedEmptyGoes) {
    put(u"FaxHost"_s, u"fax.example.jp"_s);
    const QString reference = fax::storePassword(u"kagi"_s);
    put(u"FaxPassword"_s, reference);
    {
        FaxLineSettings w;
        w.show();
        // Only the user is typed. The untouched password edit must leave the stored reference as
        // it was.
        typeInto(w.userEdit, u"other"_s);
        w.okButton->click();
    }
    EXPECT_EQ(get(u"FaxPassword"_s), reference);
    EXPECT_EQ(get(u"FaxUser"_s), u"other"_s);
    {
        FaxLineSettings w;
        w.show();
        // A letter typed and erased: the edit counts as edited but is empty, so the stored
        // password is removed.
        QTest::keyClicks(w.passwordEdit, u"x"_s);
        QTest::keyClick(w.passwordEdit, Qt::Key_Backspace);
        w.okButton->click();
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(get(u"FaxPassword"_s).isEmpty());
    FaxLineSettings w;
    // With no password stored, no placeholder is shown.
    EXPECT_TRUE(w.passwordEdit->placeholderText().isEmpty());
}

TEST_F(FaxLineSettingsTest, TheConnectionTestSaysWhenTheServerCannotBeReached) {
    const quint16 port = unusedPort();
    FaxLineSettings w;
    w.show();
    enterServer(w, u"127.0.0.1"_s, port, u"soumu"_s);
    w.testButton->click();
    ASSERT_EQ(messages.shown().size(), 1);
    // Only the start is compared, because the system's reason follows it.
    EXPECT_TRUE(messages.texts()[0].startsWith(u"FAXサーバーに接続できませんでした\nFAXサーバー 127.0.0.1:%1 に接続できません"_s.arg(port)))
        << messages.texts()[0].toStdString();
    EXPECT_EQ(messages.shown()[0].icon, forms::Icon::Exclamation);
    EXPECT_TRUE(w.isVisible());
    // Testing a connection stores nothing, not even the host.
    EXPECT_TRUE(get(u"FaxHost"_s).isEmpty());  // a test stores nothing
}

// Against the tests' own hfaxd, which asks one user for a password: the typed password, else the stored
// one, logs in; a wrong or missing one is said to be so, and the password never appears in a message.
TEST_F(FaxLineSettingsTest, TheConnectionTestLogsInWithTheTypedOrStoredPassword) {
    if (const QString missing = fax::testing::PrivateHylafax::missingPart(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    fax::testing::PrivateHylafax server(false);
    ASSERT_TRUE(server.isRunning()) << server.startError().toStdString();
    const QString user = fax::testing::PrivateHylafax::passwordUser();
    const QString password = fax::testing::PrivateHylafax::password();
    const QString success = u"FAXサーバー 127.0.0.1:%1 に %2 としてログインできました"_s.arg(server.port()).arg(user);
    {
        FaxLineSettings w;
        w.show();
        enterServer(w, u"127.0.0.1"_s, server.port(), user, password);
        w.testButton->click();
        EXPECT_EQ(messages.texts(), QStringList{success});
        EXPECT_EQ(messages.shown().value(0).icon, forms::Icon::Information);

        messages.clear();
        // One character short of the right password, typed in place of the earlier one.
        typeInto(w.passwordEdit, password.chopped(1));
        w.testButton->click();
        EXPECT_EQ(messages.texts(), QStringList{u"FAXサーバーに接続できませんでした\nFAXサーバーにログインできません（ユーザー名かパスワードが違います）"_s});

        messages.clear();
        // The edit was already edited in this window, so clearing it tests with an empty password
        // instead of falling back to a stored one.
        typeInto(w.passwordEdit, QString());
        w.testButton->click();
        EXPECT_EQ(messages.texts(), QStringList{u"FAXサーバーに接続できませんでした\nFAXサーバーがパスワードを求めています（FAXの設定でパスワードを入れてください）"_s});
        // Cancelled, so nothing from this window is stored; the next check confirms it.
        w.cancelButton->click();
    }
    EXPECT_TRUE(get(u"FaxHost"_s).isEmpty());

    // Stored line, then a fresh window with nothing typed: the test must log in with the stored
    // password.
    put(u"FaxHost"_s, u"127.0.0.1"_s);
    put(u"FaxPort"_s, QString::number(server.port()));
    put(u"FaxUser"_s, user);
    put(u"FaxPassword"_s, fax::storePassword(password));
    messages.clear();
    FaxLineSettings w;
    w.show();
    w.testButton->click();
    EXPECT_EQ(messages.texts(), QStringList{success});
}

// Without a user set, the server is logged in to under the account's own name, whether USER is unset (a
// service) or still names someone else (su): in the window's placeholder, its connection test and a run.
TEST_F(FaxLineSettingsTest, AnEmptyUserLogsInUnderTheAccountsNameWhateverUserSays) {
    // The name of the effective user's account, which the empty user is expected to fall back to,
    // whatever USER says.
    const passwd* account = ::getpwuid(::geteuid());
    ASSERT_NE(account, nullptr);
    const QString name = QString::fromLocal8Bit(account->pw_name);
    // Kept so USER can be put back as it was, set or unset, after both cases.
    const QByteArray kept = qgetenv("USER");
    const bool hadUser = qEnvironmentVariableIsSet("USER");
    // nullptr stands for USER being unset.
    for (const char* user : {static_cast<const char*>(nullptr), "someone-else"}) {
        SCOPED_TRACE(user ? user : "USER unset");
        if (user) qputenv("USER", user);
        else qunsetenv("USER");
        // The default script: greeting, USER answered 230, every other command 200.
        fax::testing::ScriptedHylafax server({});
        // The server records each line as received, so the quoted name is compared exactly.
        const QByteArray login = "USER \"" + name.toLocal8Bit() + '"';
        {
            FaxLineSettings w;
            w.show();
            EXPECT_EQ(w.userEdit->placeholderText(), name);
            // An empty user only clears the edit, leaving the placeholder in effect.
            enterServer(w, u"127.0.0.1"_s, server.port(), QString());
            messages.clear();
            w.testButton->click();
            EXPECT_EQ(messages.texts(), QStringList{u"FAXサーバー 127.0.0.1:%1 に %2 としてログインできました"_s.arg(server.port()).arg(name)});
            w.cancelButton->click();
        }
        EXPECT_TRUE(server.commands().contains(login));

        put(u"FaxHost"_s, u"127.0.0.1"_s);
        put(u"FaxPort"_s, QString::number(server.port()));
        put(u"FaxUser"_s, QString());
        const auto program = fax::configuredProgram(nullptr);
        ASSERT_NE(program, nullptr);
        // The count before open, so only commands sent by the program's own run are searched.
        const qsizetype before = server.commands().size();
        program->open();
        program->close();
        EXPECT_TRUE(server.commands().mid(before).contains(login));
        // Empties the stored line so the next case starts from the window's defaults.
        clearSettings();
    }
    if (hadUser) qputenv("USER", kept);
    else qunsetenv("USER");
}

TEST_F(FaxLineSettingsTest, TheFolderTestWritesAndLeavesNothingBehind) {
    QTemporaryDir folder;
    const QString missing = folder.filePath(u"missing"_s);
    FaxLineSettings w;
    w.show();
    w.folderOption->setChecked(true);
    w.folderEdit->setText(folder.path());
    w.testButton->click();
    EXPECT_EQ(messages.texts(), QStringList{u"FAXフォルダー %1 に書き込めます"_s.arg(folder.path())});
    // Hidden entries count too: the test's probe file must be gone.
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());

    messages.clear();
    w.folderEdit->setText(missing);
    w.testButton->click();
    EXPECT_EQ(messages.texts(), QStringList{u"FAXフォルダー %1 がありません"_s.arg(missing)});

    // No one may make files here, root included.
    messages.clear();
    w.folderEdit->setText(u"/proc/self"_s);
    w.testButton->click();
    ASSERT_EQ(messages.texts().size(), 1);
    // Only the start is fixed; the system's reason follows the line break.
    EXPECT_TRUE(messages.texts()[0].startsWith(u"FAXフォルダー /proc/self に書き込めません\n"_s)) << messages.texts()[0].toStdString();
}

// The offer made where a fax is about to be sent: nothing asked when a line is there; otherwise the window
// if wanted, and a line only once it has been stored.
TEST_F(FaxLineSettingsTest, TheWindowIsOfferedOnlyWhenNoLineIsSetUp) {
    put(u"FaxFolder"_s, u"/srv/fax"_s);
    // With a folder stored, a line exists: true, with no question and no window.
    EXPECT_TRUE(fax::offerLineSettings(nullptr));
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(dialogs.modalsShown(), 0);

    clearSettings();
    // Declining the question gives false and opens no window.
    messages.answer(forms::Answer::No);
    EXPECT_FALSE(fax::offerLineSettings(nullptr));
    EXPECT_EQ(messages.texts(), QStringList{u"FAXの送信先が設定されていません。FAXの設定を開きますか？"_s});
    EXPECT_EQ(messages.shown()[0].buttons, forms::Buttons::YesNo);
    EXPECT_EQ(dialogs.modalsShown(), 0);

    // The window is shown modally and cancelled from the handler, so no line exists and the result
    // is false.
    dialogs.onModal([](QDialog* d) {
        auto* w = qobject_cast<FaxLineSettings*>(d);
        ASSERT_NE(w, nullptr);
        w->cancelButton->click();
    });
    EXPECT_FALSE(fax::offerLineSettings(nullptr));

    QTemporaryDir folder;
    // This time a folder is entered and accepted, so the offer returns true with the folder
    // stored.
    dialogs.onModal([&](QDialog* d) {
        auto* w = qobject_cast<FaxLineSettings*>(d);
        ASSERT_NE(w, nullptr);
        w->folderOption->setChecked(true);
        w->folderEdit->setText(folder.path());
        w->okButton->click();
    });
    EXPECT_TRUE(fax::offerLineSettings(nullptr));
    EXPECT_EQ(get(u"FaxFolder"_s), folder.path());
    // Two windows in all: the cancelled one and the accepted one.
    EXPECT_EQ(dialogs.modalsShown(), 2);
}

}  // namespace
