#include "platform/files/testing/FileModes.h"
#include "platform/sources/SourceFile.h"
#include "platform/sources/SourceReader.h"
#include "platform/sources/testing/BiffBuilder.h"
#include "platform/sources/testing/BusySaver.h"
#include "platform/text/Cp932.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <fcntl.h>
#include <ctime>
#include <sys/mman.h>
#include <functional>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using sources::Kind;

namespace {

TEST(SourceKind, ByTheFirstExtensionFoundAnywhere) {
    const QList<std::pair<QString, Kind>> cases{
        {u"/d/list.csv"_s, Kind::Csv},           {u"/d/list.CSV"_s, Kind::Csv},
        {u"/d/list.txt"_s, Kind::Text},          {u"/d/book.xls"_s, Kind::Workbook},
        {u"/old.xls/list.csv"_s, Kind::Workbook}, {u"/d/a.csv.txt"_s, Kind::Csv},
        {u"/d/book.xlsx"_s, Kind::Workbook},     {u"/d/list.dat"_s, Kind::None},
    };
    for (const auto& [path, kind] : cases) EXPECT_EQ(sources::kindOf(path), kind) << path.toStdString();
}

TEST(SourceKind, GeneratedNames) {
    EXPECT_TRUE(sources::isGeneratedName(QString(), 1));
    EXPECT_TRUE(sources::isGeneratedName(u"F3"_s, 3));
    EXPECT_FALSE(sources::isGeneratedName(u"F3"_s, 2));
    EXPECT_TRUE(sources::isGeneratedName(u"NoName7"_s, 1));
    EXPECT_FALSE(sources::isGeneratedName(u"氏名"_s, 1));
}

TEST(SourceReader, CursorMovesLikeARecordset) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"list.csv"_s);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("a,b\n1,2\n3,4\n");
    f.close();

    sources::SourceReader r;
    r.open(path);
    EXPECT_FALSE(r.isWorkbook());
    EXPECT_EQ(r.tableNames(), QStringList{u"list#csv"_s});
    EXPECT_EQ(r.fieldName(1), u"b"_s);
    EXPECT_EQ(r.recordCount(), 2);
    EXPECT_FALSE(r.bof());
    EXPECT_EQ(r.value(0), QVariant(u"1"_s));
    r.moveNext();
    EXPECT_EQ(r.value(1), QVariant(u"4"_s));
    r.moveNext();
    EXPECT_TRUE(r.eof());
    EXPECT_TRUE(r.value(0).isNull());
    r.moveNext();  // past the end: stays there
    r.movePrevious();
    EXPECT_EQ(r.value(0), QVariant(u"3"_s));
    r.moveFirst();
    r.movePrevious();
    EXPECT_TRUE(r.bof());
    r.moveNext();
    EXPECT_EQ(r.value(0), QVariant(u"1"_s));
    r.moveLast();
    EXPECT_EQ(r.position(), 1);
    // A position noted earlier finds its record again; one off the records is an end.
    r.moveTo(0);
    EXPECT_EQ(r.value(1), QVariant(u"2"_s));
    r.moveTo(-7);
    EXPECT_TRUE(r.bof());
    r.moveTo(9);
    EXPECT_TRUE(r.eof());
    r.moveTo(1);
    EXPECT_EQ(r.value(0), QVariant(u"3"_s));

    // A failed open leaves the reader closed.
    EXPECT_THROW(r.open(dir.filePath(u"list.dat"_s)), sources::SourceError);
    EXPECT_FALSE(r.isOpen());
    EXPECT_EQ(r.fieldCount(), 0);
}

// A run keeps one string per field and reads each record's text into it. A string another holder shares
// is replaced, never written through; a long value's room serves a shorter one; Null, a short line's
// missing value and a place off the records read as a null string, whatever the string held.
TEST(SourceReader, TextReadIntoKeptStrings) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"list.csv"_s);
    const QString longValue = QString(u"髙橋"_s).repeated(300) + u"①ｱ"_s;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text::toCp932(u"a,b\r\n"_s + longValue + u",\"x \"\"y\"\"\"\r\n短,\r\n\"\",z\r\nq\r\n"_s));
    f.close();

    sources::SourceReader r;
    r.open(path);
    QString a, b;
    r.readText(0, a);
    r.readText(1, b);
    EXPECT_EQ(a, longValue);
    EXPECT_EQ(b, u"x \"y\""_s);
    const QString held = a;  // shared, as a record held back keeps its cells
    r.moveNext();
    r.readText(0, a);
    r.readText(1, b);
    EXPECT_EQ(held, longValue);
    EXPECT_EQ(a, u"短"_s);
    EXPECT_TRUE(b.isNull());
    r.moveNext();
    r.readText(0, a);  // "" is Null
    r.readText(1, b);
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(b, u"z"_s);
    r.moveNext();
    r.readText(1, b);  // a short line
    EXPECT_TRUE(b.isNull());
    r.readText(0, a);
    EXPECT_EQ(a, u"q"_s);
    for (const int field : {-1, 2}) {
        r.readText(field, a);
        EXPECT_TRUE(a.isNull()) << field;
    }
    r.moveNext();
    a = u"kept"_s;
    r.readText(0, a);  // past the last record
    EXPECT_TRUE(r.eof());
    EXPECT_TRUE(a.isNull());
}

// A kept string's room serves the next value when it fits, but never holds more than about twice what its
// value needs: a copy of it held by a list would keep all of it.
TEST(SourceReader, KeptStringsHoldLittleMoreThanTheirValue) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"list.txt"_s);
    const QString kanji = QString(u"漢"_s).repeated(600);  // 1,200 bytes: decoded straight into its string
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text::toCp932(u"a\r\n山田太郎\r\n佐藤花子\r\n"_s + kanji + u"\r\n"_s + kanji + u"\r\nx\r\n"_s + QString(2390, u'a') + u"\r\n"_s + kanji + u"\r\n"_s));
    f.close();

    sources::SourceReader r;
    r.open(path);
    QString kept;
    r.readText(0, kept);
    const QChar* room = kept.constData();
    r.moveNext();
    r.readText(0, kept);
    EXPECT_EQ(kept, u"佐藤花子"_s);
    EXPECT_EQ(kept.constData(), room);  // the same room, written over
    r.moveNext();
    r.readText(0, kept);
    room = kept.constData();
    r.moveNext();
    r.readText(0, kept);
    EXPECT_EQ(kept, kanji);
    EXPECT_EQ(kept.constData(), room);
    EXPECT_LE(kept.capacity(), 2 * kept.size() + 16);
    r.moveNext();
    r.readText(0, kept);
    EXPECT_EQ(kept, u"x"_s);
    EXPECT_LE(kept.capacity(), 2 * kept.size() + 16);
    r.moveNext();
    r.readText(0, kept);
    r.moveNext();
    r.readText(0, kept);  // into the room of 2,390 units, of which it uses 600
    EXPECT_EQ(kept, kanji);
    EXPECT_LE(kept.capacity(), 2 * kept.size() + 16);

    QString roomy;
    roomy.reserve(4000);
    r.moveFirst();
    r.readText(0, roomy);
    EXPECT_EQ(roomy, u"山田太郎"_s);
    EXPECT_LE(roomy.capacity(), 2 * roomy.size() + 16);
}

TEST(SourceReader, EmptyTableIsAtBothEnds) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"names.txt"_s);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("a,b\r\n");
    f.close();
    sources::SourceReader r;
    r.open(path);
    EXPECT_TRUE(r.bof() && r.eof());
    r.moveLast();
    r.moveNext();
    r.movePrevious();
    EXPECT_TRUE(r.bof() && r.eof());
}

// Why a file could not be read is told apart, for text files and workbooks alike, and for the check
// made when a file is chosen.
TEST(SourceReader, RefusalsSayWhy) {
    QTemporaryDir dir;
    using Reason = sources::SourceError::Reason;
    auto write = [&](const QString& name) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a,b\r\n1,2\r\n");
        return f.fileName();
    };
    QDir(dir.path()).mkdir(u"folder.csv"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(u"pipe.csv"_s)).constData(), 0600), 0);
    ASSERT_EQ(files::testing::writeUnreadable(dir.filePath(u"locked.csv"_s), "a,b\r\n"), QString());
    ASSERT_EQ(files::testing::writeUnreadable(dir.filePath(u"locked.xls"_s), "a,b\r\n"), QString());
    QDir(dir.path()).mkdir(u"closed"_s);
    write(u"closed/inner.csv"_s);
    ASSERT_TRUE(QFile::setPermissions(dir.filePath(u"closed"_s), QFile::ReadOwner | QFile::WriteOwner));  // no search

    const files::testing::ModesApply modes;
    if (!modes.problem().isEmpty()) GTEST_SKIP() << "file modes cannot be made to apply: " << modes.problem().toStdString();
    const QList<std::pair<QString, Reason>> cases{
        {u"none.csv"_s, Reason::Missing},          {u"none.xls"_s, Reason::Missing},
        {u"none/inner.csv"_s, Reason::Missing},    {u"folder.csv"_s, Reason::Missing},
        {u"pipe.csv"_s, Reason::Missing},          {u"locked.csv"_s, Reason::NoPermission},
        {u"locked.xls"_s, Reason::NoPermission},   {u"closed/inner.csv"_s, Reason::NoPermission},
    };
    for (const auto& [name, reason] : cases) {
        const QString path = dir.filePath(name);
        for (const bool readWhole : {true, false}) {
            try {
                if (readWhole) sources::SourceReader().open(path);
                else sources::checkSourceFile(path);
                ADD_FAILURE() << "opened: " << name.toStdString();
            } catch (const sources::SourceError& e) {
                EXPECT_EQ(e.reason(), reason) << name.toStdString() << ": " << e.message().toStdString();
                EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
            }
        }
    }
    EXPECT_NO_THROW(sources::checkSourceFile(write(u"plain.csv"_s)));
    QFile::setPermissions(dir.filePath(u"closed"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

constexpr int kRecords = 100000;  // of list(): about 1.2 MB, several of the walk's pieces

// A CP932 list "n,v" of kRecords records, each its number and name: the same size for names of as many
// characters.
QByteArray list(const QString& name) {
    QByteArray bytes = "n,v\r\n";
    for (int i = 0; i < kRecords; ++i) bytes += QByteArray::number(i) + ',' + text::toCp932(name) + "\r\n";
    return bytes;
}

// How a walk of a reader of list(u"太郎"_s) read its records: as scanned, Null, or anything else.
struct Walked {
    int asScanned = 0, nulls = 0, others = 0;
};
Walked walk(sources::SourceReader& r) {
    Walked w;
    for (r.moveFirst(); !r.eof(); r.moveNext()) {
        const QVariant v = r.value(1);
        if (v.isNull()) ++w.nulls;
        else if (v == QVariant(u"太郎"_s) && r.value(0) == QVariant(QString::number(r.position()))) ++w.asScanned;
        else ++w.others;
    }
    return w;
}

// The message of the Changed error checkUnchanged throws; a failure when it throws none or another.
QString changeFound(const sources::SourceReader& r) {
    try {
        r.checkUnchanged();
        ADD_FAILURE() << "no change found";
    } catch (const sources::SourceError& e) {
        EXPECT_EQ(e.reason(), sources::SourceError::Reason::Changed);
        return e.message();
    }
    return {};
}

// A text file read piece by piece while it changes on disk. Held open (as a run reads it), a file renamed
// over or deleted still reads as it was scanned; changed in place, no byte of the new text is read (the
// records past the change read as Null) and the reader says what changed. A reader that opens the path for
// each piece (a window's) takes another file at the path as a change too.
TEST(SourceReader, AFileChangedAfterItsScan) {
    using sources::FileHold;
    const QByteArray original = list(u"太郎"_s), other = list(u"花子"_s);
    ASSERT_EQ(other.size(), original.size());
    const auto overwrite = [](const QString& path, const QByteArray& bytes) {  // in place: same inode, no truncation
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0), bytes.size());
        ::close(fd);
    };
    const auto renameOver = [&](const QString& path) {  // as an editor saves
        QFile f(path + u".new"_s);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(other);
        f.close();
        ASSERT_EQ(::rename(QFile::encodeName(f.fileName()).constData(), QFile::encodeName(path).constData()), 0);
    };
    const struct {
        const char* what;
        FileHold hold;
        std::function<void(const QString&)> change;
        const char* words;  // what the reader says changed; none: it reads as scanned
    } cases[] = {
        {"renamed over", FileHold::KeepOpen,
         renameOver,
         nullptr},
        {"deleted", FileHold::KeepOpen, [](const QString& path) { ASSERT_TRUE(QFile::remove(path)); }, nullptr},
        {"cut to half", FileHold::KeepOpen, [&](const QString& path) { ASSERT_TRUE(QFile::resize(path, original.size() / 2)); },
         "大きさが変わりました"},
        {"written in place, the same size", FileHold::KeepOpen, [&](const QString& path) { overwrite(path, other); },
         "内容が書き換えられました"},
        {"written in place, its time set back", FileHold::KeepOpen,
         [&](const QString& path) {
             struct stat st {};
             ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
             // Past the clock's tick of the scan's change time, which alone tells the write.
             for (struct timespec now {}; ::clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0 &&
                                          std::pair(now.tv_sec, now.tv_nsec) <= std::pair(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);)
                 ::usleep(1000);
             overwrite(path, other);
             const struct timespec times[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
         },
         "内容が書き換えられたおそれがあります"},
        {"renamed over, the path opened for each piece", FileHold::Reopen,
         renameOver,
         "別のファイルに置き換えられたか、削除されました"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"list.csv"_s);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(original);
        f.close();
        // Saved a while ago, as a list is: a change now is a new time, however fast the test runs.
        const struct timespec earlier[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), earlier, 0), 0);

        sources::SourceReader r;
        r.open(path, c.hold);
        ASSERT_EQ(r.recordCount(), kRecords);
        EXPECT_EQ(r.value(1), QVariant(u"太郎"_s));
        c.change(path);
        const auto [asScanned, nulls, others] = walk(r);
        EXPECT_EQ(others, 0);  // never a byte of the new text
        if (!c.words) {
            EXPECT_EQ(asScanned, kRecords);
            EXPECT_FALSE(r.changed());
            EXPECT_NO_THROW(r.checkUnchanged());
            continue;
        }
        EXPECT_GT(nulls, kRecords / 2);  // from the first piece read after the change on
        EXPECT_TRUE(r.changed());
        const QString found = changeFound(r);
        EXPECT_TRUE(found.startsWith(path + u": "_s)) << found.toStdString();
        EXPECT_TRUE(found.contains(QString::fromUtf8(c.words))) << found.toStdString();
    }
}

// Bytes changed while the file's times stay as they were are not read either: the walk checks each piece it
// reads again against the scan's sum of it. A writer through a shared mapping (its pages made writable before
// the scan, so that its later writes move no time), and a write in place whose times are put back while a
// link is added (the change time then moves as for a rename). Before, both read on into the other text.
TEST(SourceReader, BytesChangedWithTheTimesAsTheyWere) {
    const QByteArray original = list(u"太郎"_s), other = list(u"花子"_s);
    ASSERT_EQ(other.size(), original.size());
    enum class Way { SharedMapping, TimesPutBackWithALink };
    for (const Way way : {Way::SharedMapping, Way::TimesPutBackWithALink}) {
        SCOPED_TRACE(way == Way::SharedMapping ? "through a shared mapping" : "times put back, a link added");
        QTemporaryDir dir;
        const QString path = dir.filePath(u"list.csv"_s);
        const QByteArray file = QFile::encodeName(path);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(original);
        }
        const int fd = ::open(file.constData(), O_RDWR);
        ASSERT_GE(fd, 0);
        void* mapped = MAP_FAILED;
        if (way == Way::SharedMapping) {
            mapped = ::mmap(nullptr, size_t(original.size()), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            ASSERT_NE(mapped, MAP_FAILED);
            std::memcpy(mapped, original.constData(), size_t(original.size()));  // every page written once
        }
        const struct timespec earlier[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.constData(), earlier, 0), 0);
        struct stat scanned {};
        ASSERT_EQ(::stat(file.constData(), &scanned), 0);

        sources::SourceReader r;
        r.open(path, sources::FileHold::KeepOpen);
        ASSERT_EQ(r.recordCount(), kRecords);
        EXPECT_EQ(r.value(1), QVariant(u"太郎"_s));
        if (way == Way::SharedMapping) {
            std::memcpy(mapped, other.constData(), size_t(other.size()));
        } else {
            // Past the clock's tick of the scan's change time.
            for (struct timespec now {}; ::clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0 &&
                                         std::pair(now.tv_sec, now.tv_nsec) <= std::pair(scanned.st_ctim.tv_sec, scanned.st_ctim.tv_nsec);)
                ::usleep(1000);
            ASSERT_EQ(::pwrite(fd, other.constData(), size_t(other.size()), 0), other.size());
            const struct timespec times[2] = {scanned.st_atim, scanned.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, file.constData(), times, 0), 0);
            ASSERT_EQ(::link(file.constData(), QFile::encodeName(dir.filePath(u"copy.csv"_s)).constData()), 0);
        }
        const auto [asScanned, nulls, others] = walk(r);
        EXPECT_EQ(others, 0);
        EXPECT_GT(nulls, kRecords / 2);
        EXPECT_TRUE(r.changed());
        EXPECT_EQ(changeFound(r), path + u": 内容が書き換えられました"_s);
        if (mapped != MAP_FAILED) ::munmap(mapped, size_t(original.size()));
        ::close(fd);
    }
}

// A workbook saved in place over and over while it is opened: each open is refused as changed while it was
// read, or reads one save whole, never rows of two (unless the saver stood still part way long enough to look
// like a file saved so). A workbook saved a moment ago and left alone opens. Before, a workbook was read whole
// with nothing checked: rows of both saves, or of a save cut short.
TEST(SourceReader, AWorkbookSavedWhileItIsRead) {
    const auto save = [](double value) {  // 3 columns of 20,000 rows, about 1 MB; each save of one size
        QByteArray cells;
        for (quint16 row = 0; row < 20000; ++row)
            for (quint16 column = 0; column < 3; ++column) cells += biffbuild::number(row, column, value);
        return biffbuild::largeCompound(biffbuild::workbookStream(cells));
    };
    const QByteArray saves[2] = {save(1), save(2)};
    ASSERT_EQ(saves[0].size(), saves[1].size());
    QTemporaryDir dir;
    const QString path = dir.filePath(u"book.xls"_s);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(saves[0]);
    }
    // Which save it read: 1 or 2, 0 for a mix, -1 refused.
    const auto openOnce = [&path]() -> int {
        sources::SourceReader r;
        try {
            r.open(path);
        } catch (const sources::SourceError& e) {
            if (e.reason() != sources::SourceError::Reason::Changed) return -2;
            EXPECT_TRUE(e.message().startsWith(path + u": "_s)) << e.message().toStdString();
            return -1;
        }
        const QVariant first = r.value(0);
        for (r.moveFirst(); !r.eof(); r.moveNext())
            for (int f = 0; f < 3; ++f)
                if (r.value(f) != first) return 0;
        return first.toInt();
    };
    EXPECT_EQ(openOnce(), 1);  // just saved, then left alone: read (once the file's clock has moved on)

    sources::testing::BusySaver saver(path, saves[0], saves[1], sources::testing::BusySaver::Way::Writes);
    ASSERT_EQ(saver.problem(), QString());
    int refused = 0, other = 0;
    for (int i = 0; i < 20; ++i) {
        saver.watch();
        const int read = openOnce();
        refused += read == -1;
        other += read == -2;
        if (read == 0) {
            EXPECT_GE(saver.longestStill(), saver.shortestHidingStill()) << "rows of two saves from a file that never stood still";
        }
    }
    EXPECT_EQ(other, 0);
    EXPECT_GT(refused, 0);
}

// A source opened while a save of it goes on: the save has cut the file to nothing and written part of it,
// and writes the rest once the reader has read what there was. That part makes no workbook (or ends inside a
// quoted value, or inside a character), but the file changed while it was read: the reader says so and how,
// never that the file is damaged. Left alone, the same part is refused as before. Before, the reader called it
// damaged (or no Shift-JIS text) without looking at the file again.
TEST(SourceReader, ASaveGoingOnWhileASourceIsOpened) {
    using Reason = sources::SourceError::Reason;
    QByteArray cells;
    for (quint16 row = 0; row < 2000; ++row) cells += biffbuild::number(row, 0, row) + biffbuild::number(row, 1, 2 * row);
    const QByteArray book = biffbuild::largeCompound(biffbuild::workbookStream(cells));
    const QByteArray csv = text::toCp932(u"氏名,備考\r\n山田,\"一行目\r\n二行目\"\r\n"_s);
    const struct {
        const char* what;
        QString name;
        const QByteArray& whole;
        qsizetype written;  // what the save has written when the reader opens the file
        Reason alone;       // the refusal of that part left alone
    } cases[] = {
        {"a workbook cut short", u"book.xls"_s, book, book.size() / 2, Reason::Damaged},
        {"a workbook cut to nothing", u"book.xls"_s, book, 0, Reason::Damaged},
        {"a text cut inside a quoted value", u"list.csv"_s, csv, csv.indexOf(text::toCp932(u"二"_s)), Reason::Damaged},
        {"a text cut inside a character", u"list.csv"_s, csv, csv.indexOf(text::toCp932(u"山"_s)) + 1, Reason::NotCp932},
    };
    for (const auto& c : cases) {
        for (const bool goesOn : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (goesOn ? ", the save going on" : ", left alone"));
            QTemporaryDir dir;
            const QString path = dir.filePath(c.name);
            {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(c.whole.left(c.written));
            }
            sources::SourceReader r;
            int reads = 0;
            r.setReadHook([&] {
                ++reads;
                if (!goesOn) return;
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
                f.write(c.whole.mid(c.written));
            });
            try {
                r.open(path);
                ADD_FAILURE() << "opened";
            } catch (const sources::SourceError& e) {
                if (goesOn) {
                    EXPECT_EQ(e.reason(), Reason::Changed) << e.message().toStdString();
                    EXPECT_EQ(e.message(), u"%1: 大きさが変わりました (%2 → %3 バイト)"_s.arg(path).arg(c.written).arg(c.whole.size()));
                } else {
                    EXPECT_EQ(e.reason(), c.alone) << e.message().toStdString();
                }
            }
            EXPECT_EQ(reads, 1);
            EXPECT_FALSE(r.isOpen());
        }
    }
}

// A workbook written through a shared mapping while it is read, its pages made writable before (so that the
// writes move none of its times): the second read gives other bytes, and the file is refused as changed.
// Left alone, it reads. Before, a file whose times lay outside the clock's tick of the read was read once,
// and bytes of two saves were taken as one.
TEST(WholeSourceFile, BytesWrittenThroughAMappingWhileItIsRead) {
    const QByteArray saves[2] = {QByteArray(3 << 20, 'a'), QByteArray(3 << 20, 'b')};
    QTemporaryDir dir;
    const QString path = dir.filePath(u"book.xls"_s);
    const QByteArray file = QFile::encodeName(path);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(saves[0]);
    }
    const int fd = ::open(file.constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    void* mapped = ::mmap(nullptr, size_t(saves[0].size()), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    std::memcpy(mapped, saves[0].constData(), size_t(saves[0].size()));  // every page written once
    ::usleep(50000);  // past the tick of the file's clock its times were set in
    struct stat before {}, after {};
    ASSERT_EQ(::stat(file.constData(), &before), 0);

    EXPECT_EQ(sources::WholeSourceFile(path).takeBytes(), saves[0]);
    try {
        sources::WholeSourceFile read(path, [&] { std::memcpy(mapped, saves[1].constData(), size_t(saves[1].size())); });
        ADD_FAILURE() << "read";
    } catch (const sources::SourceError& e) {
        EXPECT_EQ(e.reason(), sources::SourceError::Reason::Changed);
        EXPECT_EQ(e.message(), path + u": 内容が書き換えられました"_s);
    }
    ASSERT_EQ(::stat(file.constData(), &after), 0);
    const auto same = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
    EXPECT_TRUE(same(before.st_mtim, after.st_mtim) && same(before.st_ctim, after.st_ctim));  // no time told the write
    ::munmap(mapped, size_t(saves[0].size()));
    ::close(fd);
}

// A change no read has met yet (the file written after the last piece was read) is found by a look at the
// file: a run looks before and after each pass. A reader for a window holds no descriptor between its
// reads; one that keeps the scan's holds that one until it closes.
TEST(SourceReader, ALookFindsAChangeNoReadMet) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"small.csv"_s);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("a,b\n1,2\n3,4\n");
    f.close();
    const struct timespec earlier[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), earlier, 0), 0);
    const auto descriptors = [&path] {
        struct stat wanted {};
        if (::stat(QFile::encodeName(path).constData(), &wanted) != 0) return -1;
        int found = 0;
        for (const QFileInfo& fd : QDir(u"/proc/self/fd"_s).entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
            struct stat held {};
            if (::stat(QFile::encodeName(fd.filePath()).constData(), &held) == 0 && held.st_ino == wanted.st_ino &&
                held.st_dev == wanted.st_dev)
                ++found;
        }
        return found;
    };

    sources::SourceReader window;
    window.open(path);
    EXPECT_EQ(descriptors(), 0);
    sources::SourceReader run;
    run.open(path, sources::FileHold::KeepOpen);
    EXPECT_EQ(descriptors(), 1);
    for (sources::SourceReader* r : {&window, &run}) {
        for (r->moveFirst(); !r->eof(); r->moveNext()) r->value(1);
        EXPECT_NO_THROW(r->checkUnchanged());
    }
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.write("a,b\n5,6\n7,8\n");
    f.close();
    for (sources::SourceReader* r : {&window, &run}) {
        EXPECT_FALSE(r->changed());  // no read met it
        EXPECT_THROW(r->checkUnchanged(), sources::SourceError);
        EXPECT_TRUE(r->changed());
    }
    run.close();
    EXPECT_EQ(descriptors(), 0);
}

}  // namespace
