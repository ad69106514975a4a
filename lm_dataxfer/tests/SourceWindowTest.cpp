#include "lm_dataxfer/ChainWindows.h"
#include "lm_dataxfer/Merge_file.h"
#include "lm_dataxfer/SourceFolder.h"
#include "lm_dataxfer/SourceOpening.h"
#include "lm_dataxfer/tests/TransferFixture.h"
#include "platform/db/testing/HeldLocks.h"
#include "platform/files/testing/FileModes.h"
#include "platform/grid/FlexGrid.h"
#include "platform/sources/testing/BiffBuilder.h"
#include "platform/text/Cp932.h"

#include <QPushButton>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

class SourceWindow : public TransferFixture {
protected:
    void SetUp() override {
        TransferFixture::SetUp();
        session.SystemPath = dir.path();
        session.CurrentAppId = xfer::kAppIdText;
        w = session.windows.mergeFile();
        w->setModeTexts(u"インポートファイルの指定"_s, u"インポートしたいファイルを選択"_s);
        w->show();
    }
    void TearDown() override {
        session.windows.unloadMergeFile();
        TransferFixture::TearDown();
    }
    QString csv(const QString& name, const QString& text) { return write(name, text::toCp932(text)); }
    void press(const char* button) { w->findChild<QPushButton*>(QString::fromLatin1(button))->click(); }
    QString cell(int row) const { return w->fileGrid()->textMatrix(row, 1); }

    forms::ScriptedDialogs dialogs;
    forms::ScriptedMessages messages;
    Merge_file* w = nullptr;
};

struct Stamp {
    struct timespec modified, changed, accessed;
    bool operator==(const Stamp& o) const {
        auto same = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
        return same(modified, o.modified) && same(changed, o.changed) && same(accessed, o.accessed);
    }
};
Stamp stampOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return {st.st_mtim, st.st_ctim, st.st_atim};
}

TEST_F(SourceWindow, ChoosingFilesKeepsThemUntouched) {
    const QByteArray bytes = text::toCp932(u"氏名\r\n山田\r\n"_s);
    const QString a = write(u"a.csv"_s, bytes);
    const QString b = write(u"b.csv"_s, "x,y\r\n");
    ASSERT_TRUE(QFile::setPermissions(b, QFile::ReadOwner | QFile::ReadGroup));  // a read-only source
    const Stamp before = stampOf(a);

    ASSERT_EQ(w->fileGrid()->rows(), 1);  // the empty row for the next choice
    dialogs.chooseFile(a);
    w->chooseFile(0);
    EXPECT_EQ(cell(0), a);
    ASSERT_EQ(w->fileGrid()->rows(), 2);

    dialogs.chooseFile(a);  // already listed: said, and the dialog opens again
    dialogs.chooseFile(b);
    w->chooseFile(1);
    EXPECT_EQ(messages.texts(), QStringList{u"このファイルは既に存在しています、ファイルを選択してください。"_s});
    EXPECT_EQ(w->sourcePaths(), (QStringList{a, b}));
    ASSERT_EQ(dialogs.fileRequests().size(), 3);
    EXPECT_EQ(dialogs.fileRequests()[0].title, u"インポートしたいファイルを選択"_s);
    EXPECT_EQ(dialogs.fileRequests()[0].startFolder, dir.path());
    EXPECT_EQ(dialogs.fileRequests()[0].filter, u"CSV (カンマ区切り)(*.csv)|*.csv|テキスト (*.txt)|*.txt"_s);

    messages.clear();
    dialogs.chooseFile(dir.filePath(u"gone.csv"_s));
    w->chooseFile(2);
    EXPECT_EQ(messages.texts(), QStringList{u"指定したファイルが存在していない。"_s});
    EXPECT_EQ(w->fileGrid()->rows(), 3);

    EXPECT_TRUE(stampOf(a) == before);  // not even read
    QFile f(a);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
    EXPECT_TRUE(QDir(xfer::tmpFileFolder()).isEmpty());  // no copies made
}

TEST_F(SourceWindow, DeletingRemovesTheTickedRows) {
    for (const char* name : {"a.csv", "b.csv", "c.csv"}) {
        dialogs.chooseFile(write(QString::fromLatin1(name), "x\r\n"));
        w->chooseFile(w->fileGrid()->rows() - 1);
    }
    ASSERT_EQ(w->fileGrid()->rows(), 4);
    w->fileGrid()->setChecked(0, 0, true);
    w->fileGrid()->setChecked(1, 0, true);
    w->fileGrid()->setChecked(3, 0, true);  // the empty row is never removed
    press("deleteButton");
    EXPECT_EQ(w->sourcePaths(), QStringList{dir.filePath(u"c.csv"_s)});
    ASSERT_EQ(w->fileGrid()->rows(), 2);
    EXPECT_FALSE(w->fileGrid()->isChecked(1, 0));
}

// The runs read the list from the session: the window writes it there when the user leaves it (OK or
// Cancel), and it goes when the list is emptied for a new profile or the window is unloaded.
TEST_F(SourceWindow, TheListGoesToTheSessionWhenTheUserLeaves) {
    session.AddrConn.open(bookConn);
    const QString a = csv(u"a.csv"_s, u"氏名,メール\r\n山田,y@x.jp\r\n"_s);
    const QString b = csv(u"b.csv"_s, u"氏名,メール\r\n川口,k@x.jp\r\n"_s);
    for (const QString& path : {a, b}) {
        dialogs.chooseFile(path);
        w->chooseFile(w->fileGrid()->rows() - 1);
    }
    EXPECT_TRUE(session.SourcePaths.isEmpty());  // nothing until the user goes on
    press("okButton");
    EXPECT_EQ(session.SourcePaths, (QStringList{a, b}));

    w->show();
    w->fileGrid()->setChecked(0, 0, true);
    press("deleteButton");
    EXPECT_EQ(session.SourcePaths, (QStringList{a, b}));
    press("cancelButton");
    EXPECT_EQ(session.SourcePaths, QStringList{b});

    w->clearFileList();
    EXPECT_TRUE(session.SourcePaths.isEmpty());

    session.SourcePaths = {a};
    session.windows.unloadMergeFile();
    EXPECT_TRUE(session.SourcePaths.isEmpty());
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
}

TEST_F(SourceWindow, OkHandsTheColumnsAndTheStoredMapping) {
    xfer::TransferSession& s = session;
    s.AddrConn.open(bookConn);
    s.CurrentProfileNo = 5;
    s.AddrConn.execute(u"INSERT INTO MAPPING VALUES (5, 'NAME1', 1, '1', -1, '0')"_s);
    s.AddrConn.execute(u"INSERT INTO MAPPING VALUES (5, 'MAIL1', 2, '2', 0, '1')"_s);
    s.mapping.VS_Fields = {{u"姓"_s, u"NAME1"_s, u"20"_s, u"T"_s}, {u"メール"_s, u"MAIL1"_s, u"100"_s, u"T"_s}};

    EXPECT_FALSE(w->findChild<QPushButton*>(u"okButton"_s)->isEnabled());  // nothing chosen yet

    const QString path = csv(u"list.csv"_s, u"氏名,メール,\r\n山田,a@b.jp,x\r\n佐藤,0123,y\r\n"_s);
    dialogs.chooseFile(path);
    w->chooseFile(0);
    messages.clear();
    press("okButton");
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_FALSE(w->isVisible());
    ASSERT_EQ(s.mapping.rows.size(), 3u);
    EXPECT_EQ(s.mapping.rows[0].preview, u"氏名"_s);
    EXPECT_EQ(s.mapping.rows[2].preview, QString());  // an unnamed column
    EXPECT_EQ(s.mapping.rows[0].names, u"姓"_s);
    EXPECT_EQ(s.mapping.rows[0].key, u"-1"_s);
    EXPECT_EQ(s.mapping.rows[0].method, u"1"_s);
    EXPECT_EQ(s.mapping.rows[1].ids, u"MAIL1"_s);
    EXPECT_EQ(s.mapping.rows[1].method, u"2"_s);
    EXPECT_EQ(s.mapping.VS_Fields[1].inUse, u"-1"_s);
    EXPECT_TRUE(s.mapping.nextRecEnabled);
    EXPECT_FALSE(s.mapping.previousRecEnabled);

    auto preview = [&] { return QStringList{s.mapping.rows[0].preview, s.mapping.rows[1].preview}; };
    w->MoveRecord(true);
    EXPECT_EQ(preview(), (QStringList{u"山田"_s, u"a@b.jp"_s}));
    w->MoveRecord(true);
    EXPECT_EQ(preview(), (QStringList{u"佐藤"_s, u"0123"_s}));
    w->MoveRecord(true);
    EXPECT_EQ(messages.texts(), QStringList{u"最後レコードです。"_s});
    EXPECT_FALSE(s.mapping.nextRecEnabled);
    w->MoveRecord(false);
    EXPECT_EQ(preview(), (QStringList{u"山田"_s, u"a@b.jp"_s}));
    w->MoveRecord(false);
    EXPECT_EQ(messages.texts().last(), u"最初レコードです。"_s);
    EXPECT_EQ(preview(), (QStringList{u"氏名"_s, u"メール"_s}));
    EXPECT_FALSE(s.mapping.previousRecEnabled);

    // Shown again with a first source of fewer columns: the assignments of the rows that go are freed.
    w->show();
    const QString narrow = csv(u"narrow.csv"_s, u"氏名\r\n山田\r\n佐藤\r\n"_s);
    w->fileGrid()->setTextMatrix(0, 1, narrow);
    press("okButton");
    ASSERT_EQ(s.mapping.rows.size(), 1u);
    EXPECT_EQ(s.mapping.rows[0].names, u"姓"_s);
    EXPECT_EQ(s.mapping.VS_Fields[1].inUse, u"0"_s);
}

// Each source that cannot be read is named with what is wrong with it; a sound one is taken.
TEST_F(SourceWindow, OkSaysWhyASourceCannotBeRead) {
    struct Case {
        QString name;
        QByteArray bytes;
        QString message;  // %1 the path; "" when the source is taken
    };
    const QString notShiftJis = u"ファイル'%1'はShift-JIS（CP932）のテキストではありません。Shift-JIS（CP932）で保存し直してください。"_s;
    // A 1 KB workbook whose one DIFAT sector names itself as the next, every entry naming a FAT sector.
    QByteArray difatLoop(1024, '\0');
    difatLoop.replace(0, 8, QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"));
    difatLoop[0x1E] = 9;
    difatLoop.replace(0x4C, 109 * 4, QByteArray(109 * 4, '\xFF'));
    const QList<Case> cases{
        {u"loop.xls"_s, difatLoop, u"%1のデータフォーマットが正しくない。\nExcel 97-2003 のブックとして読めません"_s},
        {u"utf8.csv"_s, u"氏名,住所\n山田,札幌\n"_s.toUtf8(), notShiftJis},
        {u"bom.txt"_s, QByteArrayLiteral("\xEF\xBB\xBF") + u"氏名\n山田\n"_s.toUtf8(), notShiftJis},
        {u"bytes.csv"_s, QByteArrayLiteral("a,b\r\n\x81\x20,\xFD\r\n"), notShiftJis},  // no CP932 characters
        {u"gone.csv"_s, QByteArray(), u"ファイル'%1'が存在しません。"_s},
        {u"locked.csv"_s, text::toCp932(u"氏名\r\n山田\r\n"_s), u"ファイル'%1'を読み込む権限がありません。"_s},
        {u"open.csv"_s, QByteArrayLiteral("a\r\n\"x\r\n"), u"%1のデータフォーマットが正しくない。\n閉じられていない引用符があります (4 文字目)"_s},
        {u"long.csv"_s, "a\r\n" + QByteArray(2 << 20, 'x') + "\r\n",
         u"%1のデータフォーマットが正しくない。\n2 行目の値が長すぎます (1 MiB を超えています)"_s},
        {u"sound.csv"_s, text::toCp932(u"氏名,住所\r\n山田,札幌\r\n"_s), QString()},
    };
    const files::testing::ModesApply modes;
    if (!modes.problem().isEmpty()) GTEST_SKIP() << "file modes cannot be made to apply: " << modes.problem().toStdString();
    for (const Case& c : cases) {
        const QString path = dir.filePath(c.name);
        if (c.name == u"locked.csv") ASSERT_EQ(files::testing::writeUnreadable(path, c.bytes), QString());
        else if (!c.bytes.isEmpty()) write(c.name, c.bytes);
        messages.clear();
        session.mapping.rows.clear();
        w->clearFileList();
        w->show();
        w->fileGrid()->setTextMatrix(0, 1, path);  // chosen while it could still be read
        w->fileGrid()->click(0, 1);                  // which turns OK on
        press("okButton");
        if (c.message.isEmpty()) {
            EXPECT_TRUE(messages.texts().isEmpty()) << c.name.toStdString();
            EXPECT_FALSE(w->isVisible());
            EXPECT_EQ(session.mapping.rows.size(), 2u);
            continue;
        }
        EXPECT_EQ(messages.texts(), QStringList{c.message.arg(path)}) << c.name.toStdString();
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(session.mapping.rows.empty());
        EXPECT_EQ(w->fileGrid()->rows(), 2);  // the empty row is back
    }

    // Chosen in the dialog: a file that may not be read is not listed, and the dialog opens again.
    messages.clear();
    w->clearFileList();
    w->show();
    dialogs.chooseFile(dir.filePath(u"locked.csv"_s));
    dialogs.chooseFile(QString());
    w->chooseFile(0);
    EXPECT_EQ(messages.texts(), QStringList{u"ファイル'%1'を読み込む権限がありません。"_s.arg(dir.filePath(u"locked.csv"_s))});
    EXPECT_TRUE(w->sourcePaths().isEmpty());
    EXPECT_EQ(dialogs.fileRequests().size(), 2);
}

// A workbook chosen while a save of it goes on: the save has cut it to nothing and written half of it, and
// writes the rest once OK has read that half, which makes no workbook. OK says the file changed while it was
// read, and stays; once the save is over, OK takes the workbook. Before: "…のデータフォーマットが正しくない。\n
// Excel 97-2003 のブックとして読めません".
TEST_F(SourceWindow, OkTellsASaveGoingOnFromADamagedWorkbook) {
    QByteArray cells = biffbuild::label(0, 0, "mail") + biffbuild::label(0, 1, "name");
    for (quint16 row = 1; row <= 200; ++row) cells += biffbuild::label(row, 0, "m@x.jp") + biffbuild::label(row, 1, "taro");
    const QByteArray whole = biffbuild::largeCompound(biffbuild::workbookStream(cells));
    const qsizetype written = whole.size() / 2;
    const QString path = write(u"book.xls"_s, whole.left(written));
    w->sourceReader().setReadHook([&] {
        if (QFileInfo(path).size() != written) return;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
        f.write(whole.mid(written));
    });
    w->fileGrid()->setTextMatrix(0, 1, path);
    w->fileGrid()->click(0, 1);
    press("okButton");
    EXPECT_EQ(messages.texts(), QStringList{u"ファイル'%1'は読み込み中に変更されました。\n大きさが変わりました (%2 → %3 バイト)"_s
                                                .arg(path)
                                                .arg(written)
                                                .arg(whole.size())});
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(session.mapping.rows.empty());

    messages.clear();
    press("okButton");
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(session.mapping.rows.size(), 2u);
}

// A source too large for the memory there is (the reader's TooLarge) is named as such.
TEST(SourceFailureText, TooLarge) {
    const sources::SourceError e(sources::SourceError::Reason::TooLarge, u"/d/big.csv: メモリが足りません"_s);
    EXPECT_EQ(xfer::sourceFailureText(u"/d/big.csv"_s, e), u"ファイル'/d/big.csv'は大きすぎて読み込めません。"_s);
}

// The book the process has open, its -wal or -shm, chosen as a source: in use, and not even opened, so the
// engine keeps its locks on the book.
TEST_F(SourceWindow, TheOpenBookIsRefusedWithoutBeingOpened) {
    const QString book = dir.filePath(u"book.lmdb"_s);
    session.AddrConn.open(bookConn);
    ASSERT_GE(dbtesting::heldLocks(book), 1);
    for (const QString& path : QStringList{book, book + u"-wal"_s, book + u"-shm"_s}) {
        messages.clear();
        dialogs.chooseFile(path);
        dialogs.chooseFile(QString());  // the dialog opens again: cancelled
        w->chooseFile(0);
        EXPECT_EQ(messages.texts(), QStringList{u"そのファイルは使用中です"_s}) << path.toStdString();
        EXPECT_TRUE(w->sourcePaths().isEmpty());
    }
    EXPECT_GE(dbtesting::heldLocks(book), 1);
    EXPECT_GE(dbtesting::heldLocks(book + u"-shm"_s), 1);
}

// A listed source that is a book the process has open by the time OK is pressed (its name makes it look like
// a text file): OK does not read it.
TEST_F(SourceWindow, OkDoesNotReadAnOpenBook) {
    const QString book = dir.filePath(u"住所.csv"_s);
    const QString bookConnection = testing_books::makeBook(dir, u"住所.csv"_s);
    dialogs.chooseFile(book);
    w->chooseFile(0);
    ASSERT_EQ(w->sourcePaths(), QStringList{book});
    const db::Connection held(bookConnection);
    ASSERT_GE(dbtesting::heldLocks(book), 1);
    press("okButton");
    EXPECT_EQ(messages.texts(), QStringList{book + u"\n他のアプリケーションが使用していますので、処理できません"_s});
    EXPECT_TRUE(session.mapping.rows.empty());
    EXPECT_GE(dbtesting::heldLocks(book), 1);
    EXPECT_GE(dbtesting::heldLocks(book + u"-shm"_s), 1);
}

TEST(TmpFile, ClearedWithoutFollowingLinks) {
    QTemporaryDir dir;
    qputenv("LUMARO_HOME", dir.filePath(u"home"_s).toUtf8());
    const QString tmp = xfer::tmpFileFolder();
    const QString outside = dir.filePath(u"outside"_s);
    QDir().mkpath(outside);
    QFile(outside + u"/keep.csv"_s).open(QIODevice::WriteOnly);
    QFile(tmp + u"/6_05_53_list.csv"_s).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(outside + u"/keep.csv"_s, tmp + u"/link.csv"_s));
    QDir().mkpath(tmp + u"/sub"_s);
    xfer::clearTmpFile();
    EXPECT_FALSE(QFileInfo::exists(tmp + u"/6_05_53_list.csv"_s));
    EXPECT_TRUE(QFileInfo::exists(outside + u"/keep.csv"_s));
    EXPECT_TRUE(QFileInfo(tmp + u"/sub"_s).isDir());

    // tmp_file itself a link to another folder: nothing there is removed.
    ASSERT_TRUE(QDir(tmp).removeRecursively());
    ASSERT_TRUE(QFile::link(outside, tmp));
    xfer::clearTmpFile();
    EXPECT_TRUE(QFileInfo::exists(outside + u"/keep.csv"_s));
    qunsetenv("LUMARO_HOME");
}

}  // namespace
