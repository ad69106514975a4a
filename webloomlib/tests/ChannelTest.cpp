/*
 * Tests the channel helpers on their own. runtimeFolder is run under a temporary XDG_RUNTIME_DIR,
 * and under TMPDIR when that is unset. Links, open folders and files in the folder's place are
 * refused and left as they were. The tests also cover socketPath's length limit and the byte
 * layout of a frame header.
 */
#include "webloomlib/Channel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace webloomchannel;

namespace {

class RuntimeFolderTest : public ::testing::Test {
protected:
    // Each test gets a new, empty runtime folder, so lumaro starts out missing.
    void SetUp() override { qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path())); }
    void TearDown() override { qunsetenv("XDG_RUNTIME_DIR"); }
    std::string lumaro() const { return QFile::encodeName(dir.filePath(u"lumaro"_s)).toStdString(); }
    QTemporaryDir dir;
};

TEST_F(RuntimeFolderTest, IsMadeForThisUserAlone) {
    const std::optional<std::string> folder = runtimeFolder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, lumaro());
    struct stat st {};
    ASSERT_EQ(::lstat(folder->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The second call meets EEXIST and accepts the folder because it still passes every check.
    EXPECT_TRUE(runtimeFolder());  // found again as it was made
}

TEST_F(RuntimeFolderTest, WhatCouldBeAnotherOnesIsRefusedAndLeftAlone) {
    QTemporaryDir elsewhere;
    const struct {
        const char* what;
        // Puts the thing under test at the lumaro path before runtimeFolder runs.
        std::function<void(const std::string&)> put;
        const char* problem;
    } cases[] = {
        {"a link to a private folder",
         [&](const std::string& at) { ASSERT_EQ(::symlink(QFile::encodeName(elsewhere.path()).constData(), at.c_str()), 0); },
         "is a symbolic link"},
        {"a folder others may enter", [](const std::string& at) { ASSERT_EQ(::mkdir(at.c_str(), 0755), 0); ::chmod(at.c_str(), 0755); },
         "is open to other users"},
        {"a file", [](const std::string& at) { QFile f(QString::fromStdString(at)); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); },
         "is not a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case left: a folder by removeRecursively, a file or link by
        // remove.
        QDir(dir.filePath(u"lumaro"_s)).removeRecursively();
        QFile::remove(dir.filePath(u"lumaro"_s));
        c.put(lumaro());
        std::string problem;
        EXPECT_FALSE(runtimeFolder(&problem));
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(elsewhere.path()).constData(), &st), 0);
    // stat follows the link, to show that its target kept mode 0700 and was never changed.
    EXPECT_EQ(st.st_mode & 0777, 0700u);  // the link's target was not touched
}

TEST_F(RuntimeFolderTest, WithoutARuntimeFolderAFolderOfTheUserInTheTempFolder) {
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(dir.path()));
    const std::optional<std::string> folder = runtimeFolder();
    qunsetenv("TMPDIR");
    ASSERT_TRUE(folder);
    // Without XDG_RUNTIME_DIR the folder is lumaro-<euid> inside TMPDIR.
    EXPECT_EQ(*folder, QFile::encodeName(dir.path()).toStdString() + "/lumaro-" + std::to_string(::geteuid()));
}

TEST(SocketPathTest, NamedForTheProcessAndNeverTooLongForASocket) {
    EXPECT_EQ(socketPath("/run/user/1000/lumaro", 4321), std::optional<std::string>("/run/user/1000/lumaro/webloom-4321.sock"));
    // "/" plus 100 x's plus "/webloom-4321.sock" is 119 characters, more than sun_path holds on
    // Linux (108 bytes).
    EXPECT_FALSE(socketPath("/" + std::string(100, 'x'), 4321));
}

TEST(FrameTest, HeaderIsCodeAndLengthLittleEndian) {
    const std::string h = header(32, 0x01020304);
    // Code 32 is 0x20 followed by three zero bytes; the length's bytes come lowest first.
    EXPECT_EQ(h, std::string("\x20\0\0\0\x04\x03\x02\x01", 8));
    std::uint32_t code = 0, length = 0;
    parseHeader(h.data(), code, length);
    EXPECT_EQ(code, 32u);
    EXPECT_EQ(length, 0x01020304u);
}

}  // namespace
