/*
 * Tests readRegularFile and readWholeRegularFile against each kind of thing that can stand at a
 * path, under both link policies. The kinds are nothing, a file, links to a file or to /dev/zero,
 * a FIFO and a folder. Each call reports an OpenFault through its out-pointer and yields bytes
 * only when the fault is None. FIFO cases run the read inside FifoTrap::endsWithoutWaiting, so a
 * read that would block on an absent writer fails the check instead of hanging.
 */
#include "platform/files/RegularFile.h"
#include "platform/files/testing/FifoTrap.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

#include <unistd.h>

using namespace Qt::StringLiterals;
using files::Links;
using files::OpenFault;

namespace {

// What the test places at the path before reading.
enum class Before { Nothing, File, LinkToFile, LinkToZero, Fifo, Folder };

}  // namespace

// Whatever stands at the path, following links or not: only a regular file is read, a FIFO is refused
// without waiting for a writer, and a read stops at its bound.
TEST(RegularFileTest, OnlyARegularFileIsReadAndOnlyToItsBound) {
    struct Case {
        const char* name;
        Before before;
        Links links;
        OpenFault fault;  // None: read
    };
    const QList<Case> cases{
        {"nothing", Before::Nothing, Links::Refuse, OpenFault::Missing},
        {"file", Before::File, Links::Refuse, OpenFault::None},
        {"link to a file, followed", Before::LinkToFile, Links::Follow, OpenFault::None},
        {"link to a file, refused", Before::LinkToFile, Links::Refuse, OpenFault::Link},
        {"link to /dev/zero, followed", Before::LinkToZero, Links::Follow, OpenFault::NotRegular},
        {"link to /dev/zero, refused", Before::LinkToZero, Links::Refuse, OpenFault::Link},
        {"FIFO", Before::Fifo, Links::Follow, OpenFault::NotRegular},
        {"folder", Before::Folder, Links::Refuse, OpenFault::NotRegular},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case, so nothing from an earlier case stands at the path.
        QTemporaryDir dir;
        const QString target = dir.filePath(u"target"_s);
        const QString path = dir.filePath(u"file"_s);
        {
            // The ten-byte target is written for every case: File renames it into place, the file
            // links point at it, the other cases leave it aside.
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("0123456789");
        }
        std::optional<files::testing::FifoTrap> fifo;
        switch (c.before) {
        case Before::Nothing: break;
        case Before::File: ASSERT_TRUE(QFile::rename(target, path)); break;
        case Before::LinkToFile: ASSERT_TRUE(QFile::link(target, path)); break;
        // /dev/zero never ends. Followed, it must be refused as NotRegular rather than read; with
        // links refused, the link itself is the fault.
        case Before::LinkToZero: ASSERT_TRUE(QFile::link(u"/dev/zero"_s, path)); break;
        case Before::Fifo: fifo.emplace(path); ASSERT_TRUE(fifo->made()); break;
        case Before::Folder: ASSERT_TRUE(QDir(dir.path()).mkdir(u"file"_s)); break;
        }
        std::optional<QByteArray> read;
        // Starts as Other so the check proves the call writes the fault, None included.
        OpenFault fault = OpenFault::Other;
        // A bound of 4 on the ten-byte file, so a successful read returns exactly "0123".
        auto work = [&] { read = files::readRegularFile(path, 4, c.links, &fault); };
        if (fifo) {
            ASSERT_TRUE(fifo->endsWithoutWaiting(work));
        } else {
            work();
        }
        EXPECT_EQ(fault, c.fault);
        EXPECT_EQ(read.has_value(), c.fault == OpenFault::None);
        if (read) {
            EXPECT_EQ(*read, "0123");
        }
    }
}

// A whole read: nothing but a regular file within the bound, refused before a byte is read when it is
// larger (a sparse file of many gigabytes costs nothing); a device or a FIFO behind a link is refused too.
TEST(RegularFileTest, AWholeFileIsReadOnlyWithinItsBound) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"file"_s);
    const auto write = [&](const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        qsizetype max;
        OpenFault fault;
    };
    // The bound is inclusive: "0123" with max 4 is read, "01234" gives TooLarge. The 100000-byte
    // case checks a whole read that must grow past its first buffer.
    const QList<Case> cases{
        {"empty", "", 4, OpenFault::None},
        {"at the bound", "0123", 4, OpenFault::None},
        {"one byte over", "01234", 4, OpenFault::TooLarge},
        {"larger than a read's first guess", QByteArray(100000, 'x'), 100000, OpenFault::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(write(c.bytes));
        OpenFault fault = OpenFault::Other;
        const std::optional<QByteArray> read = files::readWholeRegularFile(path, c.max, Links::Follow, &fault);
        EXPECT_EQ(fault, c.fault);
        // A refusal maps to "refused", so outcome and bytes are checked in one comparison.
        EXPECT_EQ(read.value_or("refused"), c.fault == OpenFault::None ? c.bytes : QByteArray("refused"));
    }
    // 8LL << 30 is 8589934592 bytes; truncate makes it sparse, so a refusal against the 1 MiB
    // bound must come from the size alone.
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 8LL << 30), 0);
    OpenFault fault = OpenFault::None;
    EXPECT_FALSE(files::readWholeRegularFile(path, 1 << 20, Links::Follow, &fault));
    EXPECT_EQ(fault, OpenFault::TooLarge);
    // The size argument appears grouped by thousands: 18000000 reads "18,000,000".
    EXPECT_EQ(files::faultText(fault, 0, 18000000), u"18,000,000 バイトを超えています"_s);

    const QString zero = dir.filePath(u"zero"_s);
    ASSERT_TRUE(QFile::link(u"/dev/zero"_s, zero));
    EXPECT_FALSE(files::readWholeRegularFile(zero, 4, Links::Follow, &fault));
    EXPECT_EQ(fault, OpenFault::NotRegular);
    const QString fifoPath = dir.filePath(u"fifo"_s);
    files::testing::FifoTrap fifo(fifoPath);
    ASSERT_TRUE(fifo.made());
    const QString toFifo = dir.filePath(u"to-fifo"_s);
    // A link to the FIFO: following it must still be refused without blocking on a writer.
    ASSERT_TRUE(QFile::link(fifoPath, toFifo));
    ASSERT_TRUE(fifo.endsWithoutWaiting([&] { files::readWholeRegularFile(toFifo, 4, Links::Follow, &fault); }));
    EXPECT_EQ(fault, OpenFault::NotRegular);
    EXPECT_EQ(files::faultText(fault, 0, 4), u"通常のファイルではありません"_s);
}
