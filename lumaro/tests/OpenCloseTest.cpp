/*
 * Tests how the main window opens, refuses and closes address books: through the file menu with a
 * scripted file dialog, directly with OpenDatabase, through the last-opened command, and from the
 * command line given to Load. Each case checks the open state through program::AddrConn, the
 * window title, the enabled commands and the scripted message texts. For refused or read-only
 * files it also checks that the file's bytes did not change. Password prompts are answered by
 * handlers that answerPrompt registers before the open call, and the command-line fixtures
 * override loadCommandLine, which SetUp passes to Load.
 */
#include "addressbook/BookDatabase.h"
#include "addressbook/BookPassword.h"
#include "addressbook/basCommon.h"
#include "lumaro/tests/MainWindowFixture.h"
#include "platform/db/Catalog.h"
#include "platform/files/testing/FileModes.h"

#include <sqlite3.h>
#include <unistd.h>

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

using OpenCloseTest = MainWindowTest;

// Returns the whole file, or an empty array when it cannot be opened, so a missing file and an
// empty one compare equal.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The remembered last book, read through program::BaseConn rather than the book's connection.
QString lastOpenFile() {
    return program::BaseConn->scalar(u"SELECT LAST_OPENFILE FROM SETENV WHERE ENV_CODE = '00000000'"_s).toString();
}

void setBookPassword(const QString& path, const QString& password) {
    db::Connection c(basCommon::MakeConnectString(path));
    basCommon::SetDbPassword(c, password);
}

// Answers the password prompt with each text in turn, pressing OK; cancels when told to.
void answerPrompt(forms::ScriptedDialogs& dialogs, const QStringList& tries, bool cancelAtEnd) {
    // Captures the list by copy because the handler runs later, when OpenDatabase shows the
    // prompt, after this function has returned. Each try presses OK, and a wrong one leaves the
    // same prompt open for the next.
    dialogs.onModal([=](QDialog* prompt) {
        for (const QString& t : tries) {
            prompt->findChild<QLineEdit*>(u"passwordEdit"_s)->setText(t);
            prompt->findChild<QPushButton*>(u"okButton"_s)->click();
        }
        if (cancelAtEnd) prompt->findChild<QPushButton*>(u"cancelButton"_s)->click();
    });
}

TEST_F(OpenCloseTest, OpeningABook) {
    const QString path = makeBook(u"顧客.lmdb"_s);
    dialogs.chooseFile(path);
    window->menuItem(u"mnuFileOpenDatabase"_s)->trigger();
    ASSERT_TRUE(bookOpen());
    // A successful open puts the path after the program name in the title and records it as the
    // last book.
    EXPECT_EQ(window->windowTitle(), u"Lumaro "_s + path);
    EXPECT_EQ(lastOpenFile(), path);
    EXPECT_TRUE(window->menuItem(u"mnuFileCloseDatabase"_s)->isEnabled());
    EXPECT_TRUE(window->toolButton(u"Search"_s)->isEnabled());
    EXPECT_FALSE(window->toolButton(u"UpdateRecord"_s)->isEnabled());  // only a chosen row enables it
    EXPECT_FALSE(window->menuItem(u"mnuEditUpdateFolder"_s)->isEnabled());  // the root is chosen
    // The file dialog was asked for once, with a pipe-separated filter and a start folder in the
    // data folder under LUMARO_HOME.
    ASSERT_EQ(dialogs.fileRequests().size(), 1);
    const forms::FileDialogRequest& asked = dialogs.fileRequests().front();
    EXPECT_EQ(asked.title, u"データベースを開く"_s);
    EXPECT_EQ(asked.filter, u"Lumaro ﾃﾞｰﾀﾍﾞｰｽ (*.lmdb)|*.lmdb"_s);
    EXPECT_EQ(asked.startFolder, home.filePath(u"lumaro"_s) + u"/data/"_s);
    EXPECT_TRUE(messages.texts().isEmpty());

    window->menuItem(u"mnuFileCloseDatabase"_s)->trigger();
    EXPECT_FALSE(bookOpen());
    EXPECT_EQ(window->windowTitle(), u"Lumaro"_s);
    EXPECT_FALSE(window->menuItem(u"mnuFileCloseDatabase"_s)->isEnabled());
    EXPECT_FALSE(window->db.ConnectionString.isEmpty());  // kept after closing
}

TEST_F(OpenCloseTest, WhatIsNoBookIsRefused) {
    const QString good = makeBook(u"good.lmdb"_s);
    window->OpenDatabase(good);
    ASSERT_TRUE(bookOpen());

    // Sets up three refusals: a missing path, a plain text file, and a database whose INFO holds a
    // DB_CODE other than the book's.
    QFile text(home.filePath(u"note.lmdb"_s));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a database");
    text.close();
    const QString notOurs = home.filePath(u"other.lmdb"_s);
    {
        db::catalog::createDatabase(basCommon::MakeConnectString(notOurs));
        db::Connection c(basCommon::MakeConnectString(notOurs));
        c.execute(u"CREATE TABLE INFO (DB_CODE TEXT(16))"_s);
        c.execute(u"INSERT INTO INFO VALUES ('OTHER')"_s);
    }
    const QString missing = home.filePath(u"missing.lmdb"_s);
    const struct {
        QString path;
        QString told;
    } cases[] = {
        {missing, u"このファイル"_s + missing + u"見つかりませんでした"_s},
        {text.fileName(), u"Lumaroのﾃﾞｰﾀﾍﾞｰｽではありません"_s},
        {notOurs, u"Lumaroのﾃﾞｰﾀﾍﾞｰｽではありません"_s},
    };
    for (const auto& [path, told] : cases) {
        messages.clear();
        dialogs.chooseFile(path);
        window->menuItem(u"mnuFileOpenDatabase"_s)->trigger();
        EXPECT_EQ(messages.texts(), QStringList{told}) << path.toStdString();
        EXPECT_FALSE(bookOpen());  // the first book was closed before the test
        EXPECT_EQ(window->windowTitle(), u"Lumaro"_s);
    }
    // Refusing a missing file does not create it, and the last-opened path stays on the good book.
    EXPECT_FALSE(QFile::exists(home.filePath(u"missing.lmdb"_s)));
    EXPECT_EQ(lastOpenFile(), good);
}

TEST_F(OpenCloseTest, RefusedFilesStayByteForByte) {
    const QString foreign = home.filePath(u"other.lmdb"_s);
    {
        sqlite3* raw = nullptr;
        // Built with raw SQLite, so the file is a valid database that lacks the book's tables.
        ASSERT_EQ(sqlite3_open(QFile::encodeName(foreign).constData(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE T (A TEXT); INSERT INTO T VALUES ('x');", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    const QString empty = home.filePath(u"placeholder.lmdb"_s);
    // A zero-byte file, which opening must not turn into a database.
    QFile(empty).open(QIODevice::WriteOnly);
    for (const QString& path : {foreign, empty}) {
        const QByteArray before = bytesOf(path);
        messages.clear();
        window->OpenDatabase(path);
        EXPECT_EQ(messages.texts(), QStringList{u"Lumaroのﾃﾞｰﾀﾍﾞｰｽではありません"_s}) << path.toStdString();
        EXPECT_FALSE(bookOpen());
        EXPECT_EQ(bytesOf(path), before) << path.toStdString();
    }
}

TEST_F(OpenCloseTest, APasswordStoredAsPlainTextIsHashedOnceTypedRight) {
    const QString path = makeBook(u"old.lmdb"_s);
    // The password is stored as plain text in PSWD.
    db::Connection(basCommon::MakeConnectString(path))
        .execute(u"UPDATE INFO SET PSWD = 'Himitsu' WHERE DB_CODE = 'LUMARO'"_s);
    answerPrompt(dialogs, {u"Himitsu"_s}, false);
    window->OpenDatabase(path);
    ASSERT_TRUE(bookOpen());
    const QString stored = basCommon::GetDbPassword(basCommon::MakeConnectString(path));
    // After the right answer, the stored value becomes a PBKDF2-SHA256 hash that still matches the
    // typed password.
    EXPECT_TRUE(stored.startsWith(u"pbkdf2-sha256$"_s));
    EXPECT_TRUE(bookpassword::matches(stored, u"Himitsu"_s));
}

TEST_F(OpenCloseTest, AWriteProtectedBookOpensReadOnlyAndSaysWhyWritesFail) {
    const files::testing::ModesApply modes;  // for root too
    ASSERT_EQ(modes.problem(), QString());
    const QString path = makeBook(u"shared.lmdb"_s);
    // The book is read-only for everyone, so OpenDatabase opens a read-only connection and says so
    // in one message.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QByteArray before = bytesOf(path);
    window->OpenDatabase(path);
    ASSERT_TRUE(bookOpen());
    EXPECT_TRUE(program::AddrConn->isReadOnly());
    EXPECT_EQ(messages.texts(), QStringList{u"このﾃﾞｰﾀﾍﾞｰｽには書き込めないため、読み取り専用で開きます"_s});
    messages.clear();
    // Scripts the entry dialog from Add record: OK attempts the save, which fails with one
    // read-only message, and cancel then closes the dialog.
    dialogs.onModal([](QDialog* entry) {
        entry->findChild<QPushButton*>(u"okButton"_s)->click();
        entry->findChild<QPushButton*>(u"cancelButton"_s)->click();
    });
    window->menuItem(u"mnuEditAddRecord"_s)->trigger();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].contains(u"読み取り専用のため書き込めません"_s)) << messages.texts()[0].toStdString();
    window->menuItem(u"mnuFileCloseDatabase"_s)->trigger();
    // Neither the open, the failed save nor the close wrote to the file.
    EXPECT_EQ(bytesOf(path), before);
}

TEST_F(OpenCloseTest, CancellingTheDialogKeepsTheBookOpen) {
    window->OpenDatabase(makeBook(u"b.lmdb"_s));
    // An empty choice means the file dialog was cancelled, and the open book stays open.
    dialogs.chooseFile(QString());
    window->toolbarClick(u"Open"_s);
    EXPECT_TRUE(bookOpen());
}

TEST_F(OpenCloseTest, ABookPasswordIsAskedUntilRight) {
    const QString path = makeBook(u"locked.lmdb"_s);
    setBookPassword(path, u"Himitsu"_s);
    // A wrong-case password counts as wrong, so there are two refusals, each told once. The third
    // try opens the book, all within the one prompt.
    answerPrompt(dialogs, {u"himitsu"_s, u"wrong"_s, u"Himitsu"_s}, false);
    window->OpenDatabase(path);
    EXPECT_EQ(messages.texts(), (QStringList{u"パスワードが違います"_s, u"パスワードが違います"_s}));
    EXPECT_TRUE(bookOpen());
    EXPECT_EQ(dialogs.modalsShown(), 1);
}

TEST_F(OpenCloseTest, ACancelledPromptOpensNothing) {
    const QString path = makeBook(u"locked.lmdb"_s);
    setBookPassword(path, u"Himitsu"_s);
    answerPrompt(dialogs, {}, true);
    window->OpenDatabase(path);
    EXPECT_FALSE(bookOpen());
    // Unlike closing a book, a cancelled prompt leaves no connection string behind.
    EXPECT_TRUE(window->db.ConnectionString.isEmpty());
    EXPECT_EQ(window->windowTitle(), u"Lumaro"_s);
}

TEST_F(OpenCloseTest, ReopeningTheLastBook) {
    // With no last book stored, the command only reports that.
    window->toolbarClick(u"LastOpen"_s);
    EXPECT_EQ(messages.texts(), QStringList{u"前回開かれたデータベースはありません"_s});
    EXPECT_FALSE(bookOpen());

    const QString path = makeBook(u"last.lmdb"_s);
    window->OpenDatabase(path);
    window->menuItem(u"mnuFileCloseDatabase"_s)->trigger();
    // BeforeDatabase reopens the book that was just closed.
    window->menuItem(u"mnuFileBeforeDatabase"_s)->trigger();
    EXPECT_TRUE(bookOpen());
    EXPECT_EQ(window->windowTitle(), u"Lumaro "_s + path);
}

TEST_F(OpenCloseTest, NodeKindsSetTheFolderAndConditionCommands) {
    window->OpenDatabase(makeBook(u"b.lmdb"_s));
    const QString names[] = {u"mnuEditMakeFolder"_s, u"mnuEditUpdateFolder"_s, u"mnuEditDeleteFolder"_s,
                             u"mnuEditAddSelectCond"_s, u"mnuEditUpdateSelectCond"_s};
    const QString keys[] = {u"AddFolder"_s, u"UpdateFolder"_s, u"DeleteFolder"_s, u"AddSelect"_s, u"UpdateSelect"_s};
    // Builds one digit per command in the order of names and checks that each toolbar button
    // matches its menu item.
    auto states = [&] {
        QString s;
        for (int i = 0; i < 5; ++i) {
            const bool on = window->menuItem(names[i])->isEnabled();
            EXPECT_EQ(window->toolButton(keys[i])->isEnabled(), on) << keys[i].toStdString();
            s += on ? u'1' : u'0';
        }
        return s;
    };
    window->SetMenuForFolder();
    // On a folder, every command but update condition is on. On a condition, only the two
    // condition commands are on. On the root, only make folder and add condition are on.
    EXPECT_EQ(states(), u"11110"_s);
    window->SetMenuForCondition();
    EXPECT_EQ(states(), u"00011"_s);
    EXPECT_FALSE(window->menuItem(u"mnuEditDeleteRecord"_s)->isEnabled());
    EXPECT_FALSE(window->toolButton(u"UpdateRecord"_s)->isEnabled());
    window->SetMenuForRoot();
    EXPECT_EQ(states(), u"10010"_s);
}

class CommandLineTest : public MainWindowTest {
protected:
    // Runs inside SetUp before Load, so the book exists by the time the window reads the command
    // line.
    QString loadCommandLine() override {
        commandLineBook = home.filePath(u"start.lmdb"_s);
        testing_books::makeBook(home, u"start.lmdb"_s);
        return commandLineBook;
    }
    QString commandLineBook;
};

TEST_F(CommandLineTest, TheBookOnTheCommandLineOpensAtStart) {
    EXPECT_TRUE(bookOpen());
    EXPECT_EQ(window->windowTitle(), u"Lumaro "_s + commandLineBook);
}

class BadCommandLineTest : public MainWindowTest {
protected:
    // A path whose file name contains quote characters and does not exist.
    QString loadCommandLine() override { return home.filePath(u"\"quoted name.lmdb\""_s); }
};

TEST_F(BadCommandLineTest, AMissingBookIsToldAsMissingAndLeavesTheEmptyState) {
    EXPECT_FALSE(bookOpen());
    // The message names the path exactly as given, quotes included.
    EXPECT_EQ(messages.texts(),
              QStringList{u"このファイル"_s + home.filePath(u"\"quoted name.lmdb\""_s) + u"見つかりませんでした"_s});
    EXPECT_EQ(window->windowTitle(), u"Lumaro"_s);
}

}  // namespace
