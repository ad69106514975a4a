// The question about a guard another machine left, asked in a real message box in its own modal loop: the
// keys a user presses reach it, and Enter keeps the guard and the book closed.
#include "addressbook/testing/BookFixture.h"
#include "lumaro/Captions.h"
#include "lumaro/ProgramState.h"
#include "lumaro/frmMain.h"
#include "platform/forms/testing/ModalSteps.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Shows a loaded main window on screen and creates a book whose lock directory holds an owner file
// from another machine, so opening the book finds a foreign guard.
class BookInUseBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Test mode points standard paths at test locations.
        QStandardPaths::setTestModeEnabled(true);
        // Removing the Settings group keeps state from earlier runs out of the test.
        QSettings(u"Lumaro"_s, u"Lumaro"_s).remove(u"Settings"_s);
        qputenv("LUMARO_HOME", home.filePath(u"lumaro"_s).toLocal8Bit());
        captions::installStringTable();
        window = std::make_unique<frmMain>();
        program::MainWindow = window.get();
        window->Load({});
        window->show();
        // Key and mouse events need an exposed window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        testing_books::makeBook(home, u"shared.lmdb"_s);
        // mkdir fails if the directory already exists, so leftover state stops the test here.
        ASSERT_TRUE(QDir().mkdir(book + u"-lock"_s));
        QFile owner(book + u"-lock/owner"_s);
        ASSERT_TRUE(owner.open(QIODevice::WriteOnly));
        // The machine and user written here are the ones the question must quote.
        owner.write("machine=jimu-pc2\nuser=sato\nsince=2026-12-01T09:30:00\npid=4242\n"
                    "machine-id=0123456789abcdef0123456789abcdef\nboot-id=x\nstart=1\n");
    }
    void TearDown() override {
        program::MainWindow = nullptr;
        // The connections are reset before the window is destroyed.
        program::AddrConn.reset();
        program::BaseConn.reset();
        window.reset();
        qunsetenv("LUMARO_HOME");
    }
    QTemporaryDir home;
    QString book = home.filePath(u"shared.lmdb"_s);
    std::unique_ptr<frmMain> window;
};

TEST_F(BookInUseBoxTest, EnterKeepsAnotherMachinesGuardAndYesOpensTheBook) {
    QString asked;
    formstesting::ModalSteps enter;
    enter.then<QMessageBox>("Enter in the question", [&](QMessageBox* box) {
        asked = box->text();
        // The key goes to the focused widget, where a user's Return would go.
        QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
    });
    enter.start();
    window->OpenDatabase(book);
    EXPECT_TRUE(asked.contains(u"jimu-pc2 の sato が使用中です"_s)) << asked.toStdString();
    EXPECT_FALSE(program::AddrConn) << "Enter opened the book";
    // A refusal leaves the other machine's owner file in place and the title without a book.
    EXPECT_TRUE(QFileInfo::exists(book + u"-lock/owner"_s));
    EXPECT_EQ(window->windowTitle(), u"Lumaro"_s);

    formstesting::ModalSteps yes;
    yes.then<QMessageBox>("Yes in the question", [](QMessageBox* box) {
        // Clicking Yes opens the book despite the guard, and the window title then shows the
        // book's path.
        QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
    });
    yes.start();
    window->OpenDatabase(book);
    ASSERT_TRUE(program::AddrConn);
    EXPECT_EQ(window->windowTitle(), u"Lumaro "_s + book);
}

}  // namespace
