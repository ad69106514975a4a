/*
 * Tests PrivateFile through a table. Each Case sets up what stands at the path, opens it for one
 * Use, and reads or writes. The test then checks the reported fault, the file's bytes and mode,
 * and that link targets and FIFO readers are left untouched. Opens near a FIFO run through
 * FifoTrap::endsWithoutWaiting, so an open that blocks fails the test instead of hanging it. Two
 * more tests cover the mode under a zero umask and a multi-megabyte round trip.
 */
#include "platform/files/PrivateFile.h"
#include "platform/files/testing/FileContents.h"
#include "platform/files/testing/FifoTrap.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using files::testing::contentOf;
using files::testing::modeOf;
using files::testing::writeFile;
using files::PrivateFile;
using Use = PrivateFile::Use;
using Fault = PrivateFile::Fault;

namespace {

// What stands at the file's place before it is opened.
enum class Before { Nothing, File0600, File0644, File0640, Link, DanglingLink, Fifo, ListenedFifo, Folder, OthersFile };

// Bytes and mode are checked only when contentAfter is set, so rows where no regular file remains
// leave them empty and 0.
struct Case {
    const char* name;
    Before before;
    Use use;
    Fault fault;                              // Fault::None: opened
    std::optional<QByteArray> contentAfter;   // of the file itself, when it is one
    int modeAfter;                            // of the file itself, when it is one
};

// Append and truncate bring a 0644 file down to 0600. Read leaves 0644 and 0640 as they are and
// only reports OpenToOthers.
const Case kCases[] = {
    {"append, none yet", Before::Nothing, Use::Append, Fault::None, "new", 0600},
    {"append, open to all", Before::File0644, Use::Append, Fault::None, "oldnew", 0600},
    {"truncate, open to all", Before::File0644, Use::Truncate, Fault::None, "new", 0600},
    {"truncate, private", Before::File0600, Use::Truncate, Fault::None, "new", 0600},
    {"append, link", Before::Link, Use::Append, Fault::Link, {}, 0},
    {"truncate, link", Before::Link, Use::Truncate, Fault::Link, {}, 0},
    {"append, dangling link", Before::DanglingLink, Use::Append, Fault::Link, {}, 0},
    {"append, FIFO", Before::Fifo, Use::Append, Fault::NotRegular, {}, 0},
    {"truncate, FIFO", Before::Fifo, Use::Truncate, Fault::NotRegular, {}, 0},
    {"truncate, listened FIFO", Before::ListenedFifo, Use::Truncate, Fault::NotRegular, {}, 0},
    {"append, folder", Before::Folder, Use::Append, Fault::Other, {}, 0},
    {"truncate, another user's", Before::OthersFile, Use::Truncate, Fault::NotOwned, "old", 0644},
    {"read, private", Before::File0600, Use::Read, Fault::None, "old", 0600},
    {"read, open to all", Before::File0644, Use::Read, Fault::OpenToOthers, "old", 0644},
    {"read, open to the group", Before::File0640, Use::Read, Fault::OpenToOthers, "old", 0640},
    {"read, none", Before::Nothing, Use::Read, Fault::Missing, {}, 0},
    {"read, link", Before::Link, Use::Read, Fault::Link, {}, 0},
    {"read, FIFO", Before::Fifo, Use::Read, Fault::NotRegular, {}, 0},
    {"read, folder", Before::Folder, Use::Read, Fault::NotRegular, {}, 0},
    {"read, another user's", Before::OthersFile, Use::Read, Fault::NotOwned, "old", 0600},
    {"create, none yet", Before::Nothing, Use::CreateNew, Fault::None, "new", 0600},
    {"create, one there", Before::File0600, Use::CreateNew, Fault::Exists, "old", 0600},
    {"create, dangling link", Before::DanglingLink, Use::CreateNew, Fault::Exists, {}, 0},
    {"create, FIFO", Before::Fifo, Use::CreateNew, Fault::Exists, {}, 0},
};

TEST(PrivateFile, OnlyARegularFileOfThisUserIsUsedAndNothingWaits) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Giving a file to another user needs root, so those rows are reported as skipped and the
        // loop goes on.
        if (c.before == Before::OthersFile && ::geteuid() != 0) {
            std::printf("skipped \"%s\": giving a file to another user needs root\n", c.name);
            continue;
        }
        // A fresh folder for each case, so nothing one row leaves reaches the next.
        QTemporaryDir dir;
        const QString path = dir.filePath(u"debug.txt"_s);
        const QString target = dir.filePath(u"elsewhere.txt"_s);
        std::unique_ptr<files::testing::FifoTrap> fifo;
        switch (c.before) {
        case Before::Nothing: break;
        case Before::File0600: writeFile(path, "old", 0600); break;
        case Before::File0644: writeFile(path, "old", 0644); break;
        case Before::File0640: writeFile(path, "old", 0640); break;
        case Before::OthersFile:
            // The mode comes from the row's modeAfter, so the check afterwards shows it was left
            // unchanged.
            writeFile(path, "old", c.modeAfter);
            // Owned by uid and gid 65534 rather than by the root user running the test.
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
            break;
        case Before::Link:
            writeFile(target, "keep", 0644);
            ASSERT_TRUE(QFile::link(target, path));
            break;
        case Before::DanglingLink: ASSERT_TRUE(QFile::link(target, path)); break;
        case Before::Fifo:
        case Before::ListenedFifo:
            fifo = std::make_unique<files::testing::FifoTrap>(path);
            ASSERT_TRUE(fifo->made());
            // With a reader in place, a write-only open no longer waits, and any bytes PrivateFile
            // wrote would show up in heard().
            if (c.before == Before::ListenedFifo) fifo->listen();
            break;
        case Before::Folder: ASSERT_TRUE(QDir(dir.path()).mkdir(u"debug.txt"_s)); break;
        }

        PrivateFile f;
        bool opened = false;
        QByteArray readBack;
        // A lambda, so the same steps run either here or on FifoTrap's worker thread.
        const auto attempt = [&] {
            opened = f.open(path, c.use);
            if (!opened) return;
            if (c.use == Use::Read) readBack = f.read(100);
            else EXPECT_TRUE(f.write("new"));
        };
        if (fifo) {
            EXPECT_TRUE(fifo->endsWithoutWaiting(attempt)) << "the open waited on the FIFO";
        } else {
            attempt();
        }
        // Closed before the checks below read the file back by its path.
        f.close();

        EXPECT_EQ(opened, c.fault == Fault::None);
        EXPECT_EQ(f.fault(), c.fault) << f.problem().toStdString();
        EXPECT_EQ(f.problem().isEmpty(), c.fault == Fault::None);
        if (c.use == Use::Read && opened) {
            EXPECT_EQ(readBack, "old");
        }
        if (c.contentAfter) {
            EXPECT_EQ(contentOf(path), *c.contentAfter);
            EXPECT_EQ(modeOf(path), c.modeAfter);
        }
        if (c.before == Before::Link) {  // the link's target is left as it was
            EXPECT_EQ(contentOf(target), "keep");
            EXPECT_EQ(modeOf(target), 0644);
        }
        if (c.before == Before::DanglingLink) {
            // No open may have created the missing target through the dangling link.
            EXPECT_FALSE(QFile::exists(target));
        }
        if (c.before == Before::ListenedFifo) {
            // Nothing may have been written into a FIFO that has a reader.
            EXPECT_EQ(fifo->heard(), QByteArray());
        }
    }
}

TEST(PrivateFile, ANewFileIsPrivateWhateverTheUmask) {
    QTemporaryDir dir;
    // Under umask 0 a create mode is kept exactly as asked. The old mask is restored before any
    // assertion can return.
    const mode_t saved = ::umask(0);
    PrivateFile f;
    const bool opened = f.open(dir.filePath(u"log.txt"_s), Use::Append);
    ::umask(saved);
    ASSERT_TRUE(opened);
    EXPECT_EQ(modeOf(dir.filePath(u"log.txt"_s)), 0600);
}

TEST(PrivateFile, AWholeBufferIsWrittenAndReadBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"big.txt"_s);
    QByteArray big(3 * 1024 * 1024, 'x');
    // Every 997th byte gets a letter, so a misplaced or repeated chunk changes the compared bytes.
    for (qsizetype i = 0; i < big.size(); i += 997) big[i] = static_cast<char>('a' + i % 26);
    {
        PrivateFile f;
        ASSERT_TRUE(f.open(path, Use::Truncate));
        EXPECT_TRUE(f.write(big));
        EXPECT_TRUE(f.sync());
    }
    PrivateFile f;
    ASSERT_TRUE(f.open(path, Use::Read));
    // Asks for one byte more than was written, so the result equals big only if the read stops at
    // the end of the file.
    EXPECT_EQ(f.read(big.size() + 1), big);
    EXPECT_EQ(f.read(10), QByteArray());  // at the end
    f.close();
    EXPECT_FALSE(f.write("x"));  // closed: nothing written, no failure
}

}  // namespace
