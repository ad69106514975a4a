#include "platform/db/OpenFiles.h"
#include "platform/db/tests/TempDatabase.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(OpenFiles, TheFilesOfAnOpenConnectionAreOpenHere) {
    TempDatabase file;
    const QString other = file.dir.filePath(u"other.csv"_s);
    QFile(other).open(QIODevice::WriteOnly);
    const QString link = file.dir.filePath(u"link.lmdb"_s);
    ASSERT_TRUE(QFile::link(file.path, link));

    {
        db::Connection book = file.connect();
        book.execute(u"CREATE TABLE T (K LONG)"_s);
        const struct {
            QString path;
            bool open;
        } cases[] = {
            {file.path, true},
            {file.path + u"-wal"_s, true},
            {file.path + u"-shm"_s, true},
            {link, true},  // the same file by another name
            {other, false},
            {file.dir.filePath(u"missing.lmdb"_s), false},
            {file.dir.path(), true},  // the book's folder, held for its guard
            {QString(), false},
        };
        for (const auto& c : cases) EXPECT_EQ(db::isOpenHere(c.path), c.open) << c.path.toStdString();
    }
    EXPECT_FALSE(db::isOpenHere(file.path));  // closed again
}

TEST(OpenFiles, EachOpenConnectionHoldsOneDescriptorOnTheDatabase) {
    TempDatabase file;
    const QString link = file.dir.filePath(u"link.lmdb"_s);
    ASSERT_TRUE(QFile::link(file.path, link));
    db::Connection first = file.connect();
    first.execute(u"CREATE TABLE T (K LONG)"_s);
    // The writer's and the file's fold connection.
    EXPECT_EQ(db::descriptorsOn(file.path), 2);
    {
        db::Connection second = file.connect();
        second.scalar(u"SELECT COUNT(*) FROM T"_s);
        EXPECT_EQ(db::descriptorsOn(file.path), 3);
        EXPECT_EQ(db::descriptorsOn(link), 3);
        EXPECT_EQ(db::descriptorsOn(file.path + u"-wal"_s), 3);
    }
    // SQLite keeps a closed connection's descriptor while another holds the file's locks; the last close
    // releases them all.
    first.close();
    EXPECT_EQ(db::descriptorsOn(file.path), 0);
    EXPECT_EQ(db::descriptorsOn(file.dir.filePath(u"missing.lmdb"_s)), 0);
}

}  // namespace
