/*
 * Drives the main window's settings commands through their modal dialogs and checks what reaches
 * the book and the base tables. PasswordWindowTest opens a fresh book before each test. Its change
 * helper fills and closes the password dialog from a modal handler registered before the menu item
 * is triggered. stored reads the password back through a new connect string, so it reflects what
 * the book holds rather than what the window keeps. The setenv and fax tests use the plain main
 * window fixture and open no book.
 */
#include "addressbook/BookDatabase.h"
#include "addressbook/basCommon.h"
#include "lumaro/tests/MainWindowFixture.h"
#include "platform/fax/FaxLineSettings.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

class PasswordWindowTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        path = makeBook(u"b.lmdb"_s);
        window->OpenDatabase(path);
    }
    // Fills the three boxes, presses OK, and says whether the window closed.
    bool change(const QString& old, const QString& fresh, const QString& again) {
        bool closed = false;
        // The handler is registered before the trigger below because it is what fills and closes
        // the dialog once it shows.
        dialogs.onModal([&](QDialog* d) {
            d->findChild<QLineEdit*>(u"oldPasswordEdit"_s)->setText(old);
            d->findChild<QLineEdit*>(u"newPasswordEdit"_s)->setText(fresh);
            d->findChild<QLineEdit*>(u"confirmEdit"_s)->setText(again);
            d->findChild<QPushButton*>(u"okButton"_s)->click();
            // Read right after the click: a refused entry leaves the dialog shown, so change
            // returns false for it.
            closed = !d->isVisible();
        });
        window->menuItem(u"mnuEnvPassword"_s)->trigger();
        return closed;
    }
    QString stored() { return basCommon::GetDbPassword(basCommon::MakeConnectString(path)); }
    QString path;
};

TEST_F(PasswordWindowTest, SettingChangingAndRemoving) {
    EXPECT_FALSE(change(u"x"_s, u"a"_s, u"a"_s));  // a book without a password takes no old one
    // New and confirm differ only in case, so the pair does not match and the same message as the
    // wrong old password appears.
    EXPECT_FALSE(change(QString(), u"Kagi"_s, u"kagi"_s));
    EXPECT_EQ(messages.texts(), (QStringList{u"パスワードが違います"_s, u"パスワードが違います"_s}));
    EXPECT_TRUE(stored().isEmpty());

    // The apostrophe is kept in the password so that removing it later must match a stored quote
    // exactly.
    EXPECT_TRUE(change(QString(), u"Kagi'1"_s, u"Kagi'1"_s));
    EXPECT_FALSE(stored().isEmpty());
    EXPECT_FALSE(stored().contains(u"Kagi"_s));  // never in the clear
    EXPECT_TRUE(bookOpen());                    // the open book stays open

    messages.clear();
    EXPECT_FALSE(change(u"kagi'1"_s, QString(), QString()));  // case counts
    EXPECT_EQ(messages.texts(), QStringList{u"パスワードが違います"_s});
    EXPECT_TRUE(change(u"Kagi'1"_s, QString(), QString()));   // removed
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(PasswordWindowTest, TooLongIsRefusedWithAMessage) {
    // Seventeen is one past the sixteen the message names; sixteen is accepted at the end of the
    // test.
    const QString seventeen(17, u'p');
    EXPECT_FALSE(change(QString(), seventeen, seventeen));
    EXPECT_EQ(messages.texts(), QStringList{u"パスワードは16文字以内で入力してください"_s});
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_TRUE(change(QString(), QString(16, u'p'), QString(16, u'p')));
}

TEST_F(PasswordWindowTest, TheNextOpenAsksForTheNewPassword) {
    ASSERT_TRUE(change(QString(), u"Kagi"_s, u"Kagi"_s));
    window->menuItem(u"mnuFileCloseDatabase"_s)->trigger();
    int prompts = 0;
    // Counts every prompt: the reopened book must ask exactly once and accept the new password at
    // the first try.
    dialogs.onModal([&](QDialog* prompt) {
        ++prompts;
        prompt->findChild<QLineEdit*>(u"passwordEdit"_s)->setText(u"Kagi"_s);
        prompt->findChild<QPushButton*>(u"okButton"_s)->click();
    });
    window->OpenDatabase(path);
    EXPECT_EQ(prompts, 1);
    EXPECT_TRUE(bookOpen());
}

using SetenvWindowTest = MainWindowTest;

TEST_F(SetenvWindowTest, ShowsAndStoresTheFourValuesAsTyped) {
    QStringList shown;
    dialogs.onModal([&](QDialog* d) {
        // All four boxes are read before any is edited, so shown holds the values loaded from
        // SETENV.
        for (const QString& name : {u"userIdEdit"_s, u"questionnaireSiteEdit"_s, u"returnAddressEdit"_s, u"faxOutsideLineEdit"_s})
            shown << d->findChild<QLineEdit*>(name)->text();
        // Surrounding spaces and quotes check that values are stored as typed. The return address
        // box is left untouched and comes back empty.
        d->findChild<QLineEdit*>(u"userIdEdit"_s)->setText(u" o'hara "_s);
        d->findChild<QLineEdit*>(u"questionnaireSiteEdit"_s)->setText(u"https://enq.example.jp/'x'"_s);
        d->findChild<QLineEdit*>(u"faxOutsideLineEdit"_s)->setText(u"0"_s);
        d->findChild<QPushButton*>(u"okButton"_s)->click();
    });
    window->menuItem(u"mnuEnvSetenv"_s)->trigger();
    EXPECT_EQ(shown, QStringList(4, QString()));  // Null values show empty boxes
    db::Recordset row = program::BaseConn->query(u"SELECT * FROM SETENV"_s);
    EXPECT_EQ(row.text(u"USERID"_s), u" o'hara "_s);
    EXPECT_EQ(row.text(u"ENQ_SITE"_s), u"https://enq.example.jp/'x'"_s);
    EXPECT_EQ(row.text(u"RETURN_URL"_s), QString());
    EXPECT_EQ(row.text(u"GAISEN"_s), u"0"_s);
    row.close();

    // Cancel must discard the edit, so the stored value survives the change typed into the
    // reopened dialog.
    dialogs.onModal([&](QDialog* d) {
        EXPECT_EQ(d->findChild<QLineEdit*>(u"userIdEdit"_s)->text(), u" o'hara "_s);
        d->findChild<QLineEdit*>(u"userIdEdit"_s)->setText(u"changed"_s);
        d->findChild<QPushButton*>(u"cancelButton"_s)->click();
    });
    window->menuItem(u"mnuEnvSetenv"_s)->trigger();
    EXPECT_EQ(program::BaseConn->scalar(u"SELECT USERID FROM SETENV"_s).toString(), u" o'hara "_s);
}

using FaxSettingsCommandTest = MainWindowTest;

// The fax line's window opens from the settings menu without a book, under a key of its own in that menu.
TEST_F(FaxSettingsCommandTest, OpensTheFaxLineWindowWithoutABook) {
    QAction* item = window->menuItem(u"mnuEnvFax"_s);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), u"FAXの設定(&F)..."_s);
    QStringList keys;
    for (QAction* a : window->findChild<QMenu*>(u"mnuEnv"_s)->actions()) {
        // The access key is the character after the first ampersand, upper-cased. Actions without
        // one are skipped, so F must be unique among the keys the menu shows.
        const qsizetype at = a->text().indexOf(u'&');
        if (at >= 0) keys << a->text().mid(at + 1, 1).toUpper();
    }
    EXPECT_EQ(keys.count(u"F"_s), 1) << keys.join(u' ').toStdString();
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), keys.size()) << keys.join(u' ').toStdString();

    QString title;
    dialogs.onModal([&](QDialog* d) {
        title = d->windowTitle();
        EXPECT_NE(qobject_cast<fax::FaxLineSettings*>(d), nullptr);
        d->findChild<QPushButton*>(u"cancelButton"_s)->click();
    });
    item->trigger();
    EXPECT_EQ(title, u"FAXの設定"_s);
    // One modal only: the command opens the fax window and no other dialog, even with no book
    // open.
    EXPECT_EQ(dialogs.modalsShown(), 1);
}

}  // namespace
