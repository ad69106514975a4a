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
            {file.dir.path(), false},
            {QString(), false},
        };
        for (const auto& c : cases) EXPECT_EQ(db::isOpenHere(c.path), c.open) << c.path.toStdString();
    }
    EXPECT_FALSE(db::isOpenHere(file.path));  // closed again
}

}  // namespace
