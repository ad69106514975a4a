// Whatever stops a book from opening or being written reaches the screen in its own words, through the main
// window's own paths: only a file that is no book of ours is told so. A book on read-only media opens
// read-only; another machine's guard there is told with what to do; another user's left guard in a sticky
// folder is told naming that user; a folder that can be written but not listed takes a guard; a write the
// book refuses after another machine's Yes (a tick, a new folder) says why and nothing more.
#include "addressbook/basCommon.h"
#include "lumaro/tests/MainWindowFixture.h"
#include "lumaro/tests/TiesBook.h"
#include "platform/db/testing/OtherPrograms.h"
#include "platform/files/testing/FileModes.h"
#include "platform/files/testing/ReadOnlyMount.h"
#include "platform/grid/FlexGrid.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <optional>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kMarkColumn = 1;

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A guard as another machine leaves it.
void anotherMachinesGuard(const QString& book) {
    ASSERT_TRUE(QDir().mkdir(book + u"-lock"_s));
    writeFile(book + u"-lock/owner"_s, "machine=jimu-pc2\nuser=sato\nsince=2026-12-01T09:30:00\npid=4242\n"
                                      "machine-id=0123456789abcdef0123456789abcdef\nboot-id=x\nstart=1\n");
}

QString anotherProgramOpening(const QString& book) {
    QProcess other;
    other.start(QStringLiteral(LM_DB_OPEN_PROBE), {book});
    if (!other.waitForFinished(60000)) return u"no answer"_s;
    return QString::fromUtf8(other.readAllStandardOutput());
}

class BookRefusalTest : public MainWindowTest {
  protected:
    // The book chosen in ﾃﾞｰﾀﾍﾞｰｽを開く, as a user opens it.
    void openThroughTheDialog(const QString& book) {
        dialogs.chooseFile(book);
        window->menuItem(u"mnuFileOpenDatabase"_s)->trigger();
    }
};

// A book last used on a local disk (WAL mode), on media mounted read-only: opened read-only with the notice,
// its addresses listed, nothing made beside it; before, it was told to be no book of ours.
TEST_F(BookRefusalTest, ABookOnReadOnlyMediaOpensReadOnly) {
    ASSERT_TRUE(QDir().mkdir(home.filePath(u"media"_s)) && QDir().mkdir(home.filePath(u"view"_s)));
    const QString made = makeBook(u"顧客.lmdb"_s);
    tiesbook::write(made, {1, 2, 3});
    ASSERT_TRUE(QFile::rename(made, home.filePath(u"media/顧客.lmdb"_s)));
    const files::testing::ReadOnlyMount mount(home.filePath(u"media"_s), home.filePath(u"view"_s));
    if (!mount.problem().isEmpty()) GTEST_SKIP() << mount.problem().toStdString();
    const QString book = home.filePath(u"view/顧客.lmdb"_s);
    openThroughTheDialog(book);
    EXPECT_EQ(messages.texts(), QStringList{u"このﾃﾞｰﾀﾍﾞｰｽには書き込めないため、読み取り専用で開きます"_s});
    ASSERT_TRUE(bookOpen());
    EXPECT_TRUE(program::AddrConn->isReadOnly());
    EXPECT_EQ(window->windowTitle(), u"Lumaro "_s + book);
    EXPECT_EQ(window->lvListView->rows(), 3);
    window->menuItem(u"mnuFileCloseDatabase"_s)->trigger();
    EXPECT_EQ(QDir(home.filePath(u"media"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{u"顧客.lmdb"_s});
}

// Another machine's guard on read-only media cannot be removed from here: told with what to do, never asked
// about.
TEST_F(BookRefusalTest, AnotherMachinesGuardOnReadOnlyMediaIsToldWithWhatToDo) {
    ASSERT_TRUE(QDir().mkdir(home.filePath(u"media"_s)) && QDir().mkdir(home.filePath(u"view"_s)));
    const QString made = makeBook(u"顧客.lmdb"_s);
    ASSERT_TRUE(QFile::rename(made, home.filePath(u"media/顧客.lmdb"_s)));
    anotherMachinesGuard(home.filePath(u"media/顧客.lmdb"_s));
    const files::testing::ReadOnlyMount mount(home.filePath(u"media"_s), home.filePath(u"view"_s));
    if (!mount.problem().isEmpty()) GTEST_SKIP() << mount.problem().toStdString();
    const QString book = home.filePath(u"view/顧客.lmdb"_s);
    openThroughTheDialog(book);
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown().front().buttons, forms::Buttons::Ok) << "asked to remove what cannot be removed";
    const QString told = messages.texts().front();
    EXPECT_TRUE(told.startsWith(u"'"_s + book + u"'は jimu-pc2 の sato が使用中です"_s) &&
                told.contains(u"ここから取り除くことはできません"_s) && told.contains(u"jimu-pc2 でデータベースを閉じるか"_s))
        << told.toStdString();
    EXPECT_FALSE(bookOpen());
}

// What keeps a file from opening is told in its own words; only what is no book of ours is told so.
TEST_F(BookRefusalTest, OnlyWhatIsNoBookIsToldSo) {
    const files::testing::ModesApply modes;  // for root too
    if (!modes.problem().isEmpty()) GTEST_SKIP() << modes.problem().toStdString();
    // Unreadable: its owner may not read it.
    const QString unreadable = makeBook(u"鍵.lmdb"_s);
    ASSERT_EQ(chmod(QFile::encodeName(unreadable).constData(), 0200), 0);
    // Damaged: its address pages overwritten.
    const QString damaged = makeBook(u"破損.lmdb"_s);
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(4096));
        f.write(QByteArray(int(f.size() - 4096), '\xa5'));
    }
    const QString text = home.filePath(u"メモ.lmdb"_s);
    writeFile(text, "not a database");
    const struct {
        QString path;
        QString told;
        bool exactly;
    } cases[] = {
        {unreadable, u"Permission denied"_s, false},
        {damaged, u"malformed"_s, false},
        {text, u"Lumaroのﾃﾞｰﾀﾍﾞｰｽではありません"_s, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        messages.clear();
        openThroughTheDialog(c.path);
        ASSERT_EQ(messages.texts().size(), 1);
        const QString told = messages.texts().front();
        if (c.exactly) {
            EXPECT_EQ(told, c.told);
        } else {
            EXPECT_TRUE(told.contains(c.told) && told.contains(c.path)) << told.toStdString();
            EXPECT_FALSE(told.contains(u"Lumaroのﾃﾞｰﾀﾍﾞｰｽではありません"_s)) << told.toStdString();
        }
        EXPECT_FALSE(bookOpen());
    }
}

// A folder the user may write but not list (a drop folder): the book opens with its guard, and another
// program is told who has it.
TEST_F(BookRefusalTest, ABookInAFolderThatCannotBeListedIsGuarded) {
    const files::testing::ModesApply modes;  // for root too
    if (!modes.problem().isEmpty()) GTEST_SKIP() << modes.problem().toStdString();
    const QString drop = home.filePath(u"drop"_s);
    ASSERT_TRUE(QDir().mkdir(drop));
    const QString book = drop + u"/顧客.lmdb"_s;
    ASSERT_TRUE(QFile::rename(makeBook(u"顧客.lmdb"_s), book));
    ASSERT_EQ(chmod(QFile::encodeName(drop).constData(), 0333), 0);
    openThroughTheDialog(book);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'\n').toStdString();
    ASSERT_TRUE(bookOpen());
    EXPECT_TRUE(QFileInfo::exists(book + u"-lock/owner"_s));
    EXPECT_TRUE(anotherProgramOpening(book).contains(u"が使用中です"_s));
    window->menuItem(u"mnuFileCloseDatabase"_s)->trigger();
    EXPECT_FALSE(QFileInfo::exists(book + u"-lock"_s));
    chmod(QFile::encodeName(drop).constData(), 0755);
}

// Another machine's user removed the guard (a wrong Yes): a tick is not shown as stored, and the words say
// why; a new folder says the same words and nothing more.
TEST_F(BookRefusalTest, WritesAfterAnotherMachinesYesSayWhy) {
    const QString book = makeBook(u"顧客.lmdb"_s);
    tiesbook::write(book, {1, 2, 3});
    openThroughTheDialog(book);
    ASSERT_TRUE(bookOpen());
    ASSERT_EQ(window->lvListView->rows(), 3);
    ASSERT_TRUE(dbtesting::anotherMachinesYes(book));
    const QString words = u"使用中の印が他から取り除かれたため、書き込みません"_s;

    const int row = 0;
    ASSERT_FALSE(window->lvListView->isChecked(row, kMarkColumn));
    window->lvListView->setChecked(row, kMarkColumn, true);
    QTest::qWait(50);
    EXPECT_FALSE(window->lvListView->isChecked(row, kMarkColumn)) << "a tick shown that the book refused";
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().front().startsWith(u"'"_s) && messages.texts().front().contains(words))
        << messages.texts().front().toStdString();

    messages.clear();
    window->menuItem(u"mnuEditMakeFolder"_s)->trigger();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().front().startsWith(u"'"_s) && messages.texts().front().contains(words))
        << messages.texts().front().toStdString();
}

// The creation wizard asked to extend a book another program has: told who has it, not that the book is in
// error; the book left as it was.
TEST_F(BookRefusalTest, ExtendingABookAnotherProgramHasSaysWho) {
    const QString book = makeBook(u"顧客.lmdb"_s);
    const dbtesting::ProgramHolding other(book);
    ASSERT_TRUE(other.holds());
    dialogs.chooseFile(book);
    dialogs.onModal([](QDialog* wizard) { wizard->reject(); });
    window->menuItem(u"mnuToolMakeDatabase"_s)->trigger();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().front().contains(u"が使用中です"_s)) << messages.texts().front().toStdString();
    EXPECT_TRUE(QFile::exists(book));
}

// Another user's program was killed with the book open in a folder with the sticky bit: its guard cannot be
// removed, and the program started on that book (its command line) says whose it is and what to do.
TEST_F(BookRefusalTest, AnotherUsersGuardInAStickyFolderIsToldNamingThem) {
    const dbtesting::OtherUsers users = dbtesting::otherUsers();
    if (!users.missing.isEmpty()) GTEST_SKIP() << users.missing.toStdString();

    const QString shared = home.filePath(u"shared"_s);
    ASSERT_TRUE(QDir().mkdir(shared));
    ASSERT_EQ(chmod(QFile::encodeName(shared).constData(), 01777), 0);
    ASSERT_EQ(chmod(QFile::encodeName(home.path()).constData(), 0755), 0);
    const QString book = shared + u"/共有.lmdb"_s;
    ASSERT_TRUE(QFile::rename(makeBook(u"共有.lmdb"_s), book));
    ASSERT_EQ(chmod(QFile::encodeName(book).constData(), 0666), 0);
    ASSERT_TRUE(dbtesting::leftOpenBy(users.first, users.firstGroup, book));
    ASSERT_TRUE(QFileInfo::exists(book + u"-lock/owner"_s));

    // The other user's program folder, settings and runtime folder.
    const QString theirs = home.filePath(u"daemon"_s);
    for (const char* sub : {"program", "config", "runtime"}) ASSERT_TRUE(QDir().mkpath(theirs + u'/' + QString::fromLatin1(sub)));
    ASSERT_EQ(QProcess::execute(u"chown"_s, {u"-R"_s, QString::number(users.second) + u':' + QString::number(users.secondGroup), theirs}), 0);
    ASSERT_EQ(chmod(QFile::encodeName(theirs + u"/runtime"_s).constData(), 0700), 0);
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"LUMARO_HOME"_s, theirs + u"/program"_s);
    env.insert(u"HOME"_s, theirs);
    env.insert(u"XDG_CONFIG_HOME"_s, theirs + u"/config"_s);
    env.insert(u"XDG_RUNTIME_DIR"_s, theirs + u"/runtime"_s);
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    probe.setProcessEnvironment(env);
    probe.setChildProcessModifier([second = users.second, group = users.secondGroup] {
        if (setgroups(0, nullptr) != 0 || setgid(group) != 0 || setuid(second) != 0) _exit(97);
    });
    probe.start(QStringLiteral(LM_OPEN_PROBE), {book});
    ASSERT_TRUE(probe.waitForFinished(60000));
    EXPECT_EQ(probe.exitCode(), 3) << "the book was opened";
    const QList<QByteArray> told = probe.readAllStandardOutput().split('\0');
    ASSERT_GE(told.size(), 2) << probe.readAllStandardError().toStdString();
    const QString words = QString::fromUtf8(told.front());
    EXPECT_TRUE(words.contains(u"終了した nobody のプログラムが残した使用中の印"_s) && words.contains(u"管理者"_s))
        << words.toStdString();
    EXPECT_FALSE(words.contains(u"Lumaroのﾃﾞｰﾀﾍﾞｰｽではありません"_s));
}

}  // namespace
