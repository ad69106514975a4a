#include "platform/files/WholeFile.h"
#include "platform/files/testing/FileContents.h"
#include "platform/files/testing/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using files::testing::contentOf;
using files::testing::modeOf;
using files::testing::writeFile;
using files::Replaced;

namespace {

QStringList namesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// One line of a record, as the program's records hold them.
QByteArray lines(int count) {
    QByteArray bytes;
    for (int i = 0; i < count; ++i) bytes += "{\"book\":\"/home/office/book.lmdb\",\"address\":" + QByteArray::number(i) + "}\n";
    return bytes;
}

}  // namespace

// The new bytes replace the old ones whole, with the permissions asked for, and nothing is left beside them.
TEST(WholeFileTest, ReplacesTheFileWholeWithItsPermissions) {
    QTemporaryDir dir;
    const mode_t umask = ::umask(022);
    ::umask(umask);
    const struct {
        const char* what;
        int oldMode;  // -1: no file there
        Replaced permissions;
        int modeAfter;
    } cases[] = {
        {"a record open to others", 0644, Replaced::Private, 0600},
        {"a new record", -1, Replaced::Private, 0600},
        {"a document of mode 0640", 0640, Replaced::AsBefore, 0640},
        {"a new document", -1, Replaced::AsBefore, static_cast<int>(0666 & ~umask)},
    };
    for (const auto& trial : cases) {
        SCOPED_TRACE(trial.what);
        const QString path = dir.filePath(u"file.jsonl"_s);
        QFile::remove(path);
        if (trial.oldMode >= 0) {
            ASSERT_NO_FATAL_FAILURE(writeFile(path, "old and longer than the new\n", trial.oldMode));
        }
        QString problem;
        qint64 stamp = 0;
        ASSERT_TRUE(files::replaceWhole(path, "new\n", trial.permissions, &problem, &stamp)) << problem.toStdString();
        EXPECT_EQ(contentOf(path), "new\n");
        EXPECT_EQ(modeOf(path), trial.modeAfter);
        EXPECT_GT(stamp, 0);
        EXPECT_EQ(namesIn(dir.path()), QStringList{u"file.jsonl"_s});
    }
}

// A document reached by a link keeps its link: its file is replaced. A record's name is never followed: the
// link goes and the file it named stays as it was.
TEST(WholeFileTest, ALinkIsFollowedOnlyForADocument) {
    QTemporaryDir dir;
    const QString file = dir.filePath(u"real.html"_s);
    const QString link = dir.filePath(u"link.html"_s);
    for (const Replaced permissions : {Replaced::AsBefore, Replaced::Private}) {
        QFile::remove(link);
        ASSERT_NO_FATAL_FAILURE(writeFile(file, "old", 0644));
        ASSERT_TRUE(QFile::link(file, link));
        ASSERT_TRUE(files::replaceWhole(link, "new", permissions));
        if (permissions == Replaced::AsBefore) {
            EXPECT_TRUE(QFileInfo(link).isSymLink());
            EXPECT_EQ(contentOf(file), "new");
        } else {
            EXPECT_FALSE(QFileInfo(link).isSymLink());
            EXPECT_EQ(contentOf(link), "new");
            EXPECT_EQ(contentOf(file), "old");
        }
    }
}

// Written but never put in place (the caller's other step failed): the old file stays and the new one goes.
TEST(WholeFileTest, ANewFileNeverPutInPlaceGoes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"pending.jsonl"_s);
    ASSERT_NO_FATAL_FAILURE(writeFile(path, "old\n", 0600));
    {
        files::WholeFile f(path, Replaced::Private);
        ASSERT_TRUE(f.write("new\n"));
        EXPECT_EQ(namesIn(dir.path()).size(), 2);
    }
    EXPECT_EQ(contentOf(path), "old\n");
    EXPECT_EQ(namesIn(dir.path()), QStringList{u"pending.jsonl"_s});
    files::WholeFile unwritten(path, Replaced::Private);
    EXPECT_FALSE(unwritten.commit());
}

// A disk that cannot take the new file (full, or with a page or a few left, so that the new file would be
// cut): the old file stays byte for byte, nothing is left beside it, and the caller is told the disk is full.
TEST(WholeFileTest, AFullDiskKeepsTheOldFileWhole) {
    files::testing::SmallDisk disk(256 * 1024);
    if (!disk.missing().isEmpty()) GTEST_SKIP() << disk.missing().toStdString();
    const QString path = QDir(disk.path()).filePath(u"fax_lines.jsonl"_s);
    const QByteArray old = lines(200);
    // Within a buffered writer's buffer: a write failing there shows only as it is flushed.
    const QByteArray longer = lines(300);
    ASSERT_LT(longer.size(), 16 * 1024);
    const struct {
        const char* what;
        qint64 leaving;
    } cases[] = {{"full", 0}, {"a page left", 4096}, {"two pages left", 8192}};
    for (const auto& trial : cases) {
        for (const Replaced permissions : {Replaced::Private, Replaced::AsBefore}) {
            SCOPED_TRACE(trial.what);
            disk.empty();
            ASSERT_NO_FATAL_FAILURE(writeFile(path, old, 0600));
            ASSERT_TRUE(disk.fill(trial.leaving));
            QString problem;
            EXPECT_FALSE(files::replaceWhole(path, longer, permissions, &problem));
            EXPECT_EQ(problem, u"ディスクの空きが足りません"_s);
            EXPECT_EQ(contentOf(path), old);
            EXPECT_EQ(namesIn(disk.path()), (QStringList{u".filler"_s, u"fax_lines.jsonl"_s}));
        }
    }
}

// What a killed writer of a file leaves beside it is known by its name alone: the file's name, a dot and six
// letters or digits, a regular file. Nothing else is taken for it.
TEST(WholeFileTest, UnfinishedWritesAreTheKilledWritersNewFilesOnly) {
    QTemporaryDir dir;
    const QString target = dir.filePath(u"fax-3-LMab12.pdf"_s);
    const struct {
        const char* name;
        bool left;
    } cases[] = {
        {"fax-3-LMab12.pdf.k2x9qa", true},  {"fax-3-LMab12.pdf.000000", true},  {"fax-3-LMab12.pdf.k2x9q", false},
        {"fax-3-LMab12.pdf.k2x9qab", false}, {"fax-3-LMab12.pdf.K2X9QA", false}, {"fax-3-LMab12.pdfk2x9qa", false},
        {"fax-3-LMab12.pdf", false},         {"fax-3-LMab12.txt.k2x9qa", false}, {"x-fax-3-LMab12.pdf.k2x9qa", false},
    };
    QStringList expected;
    for (const auto& c : cases) {
        writeFile(dir.filePath(QString::fromUtf8(c.name)), "half", 0600);
        if (c.left) expected << dir.filePath(QString::fromUtf8(c.name));
    }
    // A link or a folder under such a name is not a file the writer made.
    ASSERT_TRUE(QFile::link(dir.filePath(u"fax-3-LMab12.pdf"_s), dir.filePath(u"fax-3-LMab12.pdf.link01"_s)));
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"fax-3-LMab12.pdf.fold01"_s));
    QStringList left = files::unfinishedWrites(target);
    left.sort();
    expected.sort();
    EXPECT_EQ(left, expected);
    // What WholeFile itself leaves when its writer stops before the file is put in place.
    {
        files::WholeFile file(dir.filePath(u"letter.pdf"_s), Replaced::AsBefore);
        ASSERT_TRUE(file.write("%PDF"));
        EXPECT_EQ(files::unfinishedWrites(dir.filePath(u"letter.pdf"_s)).size(), 1);
    }
    EXPECT_TRUE(files::unfinishedWrites(dir.filePath(u"letter.pdf"_s)).isEmpty());
}

// A writer that kept no error of its own is told why by the same write tried again: a full disk, a folder
// that is not there; nothing of the trial is left.
TEST(WholeFileTest, WhyNotWrittenSaysWhatTheSameWriteMeets) {
    files::testing::SmallDisk disk(256 * 1024);
    if (!disk.missing().isEmpty()) GTEST_SKIP() << disk.missing().toStdString();
    const QString path = QDir(disk.path()).filePath(u"Lumaro.conf"_s);
    ASSERT_TRUE(disk.fill(4096));
    EXPECT_EQ(files::whyNotWritten(path, 64 * 1024), u"ディスクの空きが足りません"_s);
    EXPECT_EQ(namesIn(disk.path()), QStringList{u".filler"_s});
    disk.empty();
    EXPECT_EQ(files::whyNotWritten(QDir(disk.path()).filePath(u"gone/Lumaro.conf"_s), 10),
              u"書き込めません: "_s + qt_error_string(ENOENT));
    // A write that goes through says only that the file could not be written.
    EXPECT_EQ(files::whyNotWritten(path, 10), u"書き込めません"_s);
    EXPECT_TRUE(namesIn(disk.path()).isEmpty());
}
