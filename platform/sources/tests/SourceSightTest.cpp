#include "platform/sources/SourceReader.h"
#include "platform/sources/testing/BiffBuilder.h"
#include "platform/text/Cp932.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Two versions of one size each: a list of two records, and a workbook of a names row and two records.
QByteArray textOf(const QString& given) {
    return text::toCp932(u"mail,name\r\na@x.jp,"_s + given + u"\r\nb@x.jp,"_s + given + u"\r\n"_s);
}
QByteArray bookOf(const QByteArray& given) {
    return biffbuild::largeCompound(biffbuild::workbookStream(
        biffbuild::label(0, 0, "mail") + biffbuild::label(0, 1, "name") + biffbuild::label(1, 0, "a@x.jp") +
        biffbuild::label(1, 1, given) + biffbuild::label(2, 0, "b@x.jp") + biffbuild::label(2, 1, given)));
}

bool sameTimes(const struct stat& a, const struct stat& b) {
    return a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// A source read once (a window showed it), then read again (a run) after what a saver did meanwhile: the
// second reading tells a file emptied or cut to its first line since, and bytes written without the file's
// times moving (through a shared mapping, whose save no reader can tell done from one standing still part
// way). A file left alone, or saved again the usual way and still holding records, reads as it is. Before,
// nothing compared the two readings: an emptied list was read as one of no records.
TEST(SourceSight, ASecondReadingTellsASaveSinceTheFirst) {
    const QByteArray emptied = "前に読み込んだときから空になりました";
    const QByteArray cut = "前に読み込んだときにあったレコードがなくなりました (1 行目だけが残っています)";
    const QByteArray mapped = "前に読み込んだときから、ファイルの時刻が変わらないまま内容が書き換えられました";
    enum class Saver { None, SavedAgain, CutToNothing, CutToFirstLine, WrittenThroughAMapping };
    const struct {
        const char* what;
        const char* name;
        QByteArray first, second;  // the file as first read; what the saver writes
        Saver saver;
        QByteArray found;  // what the second reading tells; nothing: it reads
    } cases[] = {
        {"a list left alone", "list.csv", textOf(u"太郎"_s), {}, Saver::None, {}},
        {"a list saved again", "list.csv", textOf(u"太郎"_s), textOf(u"花子"_s), Saver::SavedAgain, {}},
        {"a list cut to nothing", "list.csv", textOf(u"太郎"_s), {}, Saver::CutToNothing, emptied},
        {"a list cut to its names line", "list.txt", textOf(u"太郎"_s), {}, Saver::CutToFirstLine, cut},
        {"a list written through a mapping", "list.csv", textOf(u"太郎"_s), textOf(u"花子"_s),
         Saver::WrittenThroughAMapping, mapped},
        {"a list of one line, cut to nothing", "list.csv", "a@x.jp,taro\r\n", {}, Saver::CutToNothing, emptied},
        {"an empty list left alone", "list.csv", {}, {}, Saver::None, {}},
        {"a workbook left alone", "book.xls", bookOf("taro"), {}, Saver::None, {}},
        {"a workbook saved again", "book.xls", bookOf("taro"), bookOf("hana"), Saver::SavedAgain, {}},
        {"a workbook written through a mapping", "book.xls", bookOf("taro"), bookOf("hana"),
         Saver::WrittenThroughAMapping, mapped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        const QByteArray file = QFile::encodeName(path);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.first);
        }
        const int fd = ::open(file.constData(), O_RDWR);
        ASSERT_GE(fd, 0);
        void* map = MAP_FAILED;
        if (c.saver == Saver::WrittenThroughAMapping) {
            map = ::mmap(nullptr, size_t(c.first.size()), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            ASSERT_NE(map, MAP_FAILED);
            std::memcpy(map, c.first.constData(), size_t(c.first.size()));  // every page written once
        }
        // Saved an hour ago, as lists are: a save since is a new time.
        const struct timespec earlier[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.constData(), earlier, 0), 0);
        struct stat before {}, after {};
        ASSERT_EQ(::stat(file.constData(), &before), 0);

        sources::SourceReader shown;
        shown.open(path);
        const sources::SourceSight sight = shown.sight();
        shown.close();
        switch (c.saver) {
        case Saver::None: break;
        case Saver::SavedAgain: ASSERT_EQ(::pwrite(fd, c.second.constData(), size_t(c.second.size()), 0), c.second.size()); break;
        case Saver::CutToNothing: ASSERT_EQ(::ftruncate(fd, 0), 0); break;
        case Saver::CutToFirstLine: ASSERT_EQ(::ftruncate(fd, c.first.indexOf('\n') + 1), 0); break;
        case Saver::WrittenThroughAMapping:
            std::memcpy(map, c.second.constData(), size_t(c.second.size()));
            ASSERT_EQ(::stat(file.constData(), &after), 0);
            ASSERT_TRUE(sameTimes(before, after)) << "the mapping's write moved the file's times";
            break;
        }

        sources::SourceReader run;
        run.open(path, sources::FileHold::KeepOpen);
        try {
            run.checkSince(sight);
            EXPECT_TRUE(c.found.isEmpty()) << "read on";
        } catch (const sources::SourceError& e) {
            EXPECT_EQ(e.reason(), sources::SourceError::Reason::Changed);
            EXPECT_EQ(e.message(), path + u": "_s + QString::fromUtf8(c.found));
        }
        if (map != MAP_FAILED) ::munmap(map, size_t(c.first.size()));
        ::close(fd);
    }
}

}  // namespace
