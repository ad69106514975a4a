/*
 * Tests of the contentfiles helpers. They cover file names built from a time stamp, copies into
 * the word and page folders, refusal of sources that cannot be copied, the HTML output name of a
 * page, and the removal of files that is limited to the library's own folders. Every test uses the
 * fixed moment kAt, so the expected names can be written out in full.
 */
#include "addressbook/NamedFile.h"
#include "lm_contentedit/tests/ContentFixture.h"
#include "platform/files/testing/FifoTrap.h"
#include "platform/forms/ProgramFolder.h"

namespace {

using ContentFilesTest = ContentTest;

// A fixed moment keeps the stamped names exact; 2003-06-22 14:05:09 stamps as 20030622140509.
const QDateTime kAt(QDate(2003, 6, 22), QTime(14, 5, 9));

TEST_F(ContentFilesTest, NamesAreTimeStampsThatNeverOverwrite) {
    EXPECT_EQ(contentfiles::stamp(kAt), u"20030622140509"_s);
    const QString words = contentfiles::wordFolder();
    EXPECT_EQ(words, forms::programFolder() + u"/worddata"_s);
    writeFile(words + u"/20030622140509.doc"_s, "kept");
    // The stamp name already exists, so _1 is given. The second call gives _2 although the test
    // wrote nothing at _1, so each name returned counts as taken from then on.
    EXPECT_EQ(contentfiles::newFile(words, u".doc"_s, kAt), words + u"/20030622140509_1.doc"_s);
    EXPECT_EQ(contentfiles::newFile(words, u".doc"_s, kAt), words + u"/20030622140509_2.doc"_s);
    EXPECT_EQ(readFile(words + u"/20030622140509.doc"_s), "kept");
}

TEST_F(ContentFilesTest, CopiesGoToTheirFolders) {
    const QString src = writeFile(dir.filePath(u"own/ご案内.doc"_s), "word bytes");
    const QString page = writeFile(dir.filePath(u"own/page.wlm"_s), "page bytes");
    const QString doc = contentfiles::CopyDocFile(src, kAt);
    const QString wlm = contentfiles::CopyWlmFile(page, kAt);
    EXPECT_EQ(doc, contentfiles::wordFolder() + u"/20030622140509.doc"_s);
    EXPECT_EQ(wlm, contentfiles::pageFolder() + u"/20030622140509.wlm"_s);
    EXPECT_EQ(readFile(doc), "word bytes");
    EXPECT_EQ(readFile(wlm), "page bytes");
    // Two copies within one second: two files.
    EXPECT_EQ(readFile(contentfiles::CopyDocFile(src, kAt)), "word bytes");
    // Two copies in the same second get the plain stamp and then _1.
    EXPECT_EQ(filesIn(contentfiles::wordFolder()), (QStringList{u"20030622140509.doc"_s, u"20030622140509_1.doc"_s}));
}

// A source that is missing, no regular file (a device, a FIFO: never waited on) or beyond what a document
// weighs (refused unread) is named with why and leaves no file.
TEST_F(ContentFilesTest, ASourceThatIsMissingOrNoFileOrTooLargeLeavesNoFile) {
    const QString fifo = dir.filePath(u"fifo.doc"_s);
    // The trap makes a FIFO at the path and can tell whether a call blocked on it.
    files::testing::FifoTrap trap(fifo);
    ASSERT_TRUE(trap.made());
    const QString large = writeFile(dir.filePath(u"large.doc"_s), "");
    // The file is resized one byte past the document limit without writing any data, so the size
    // check is what refuses it.
    ASSERT_TRUE(QFile(large).resize(namedfile::kDocumentBytes + 1));  // sparse: nothing on the disk
    const struct {
        QString path, message;
    } cases[] = {
        {dir.filePath(u"gone.doc"_s), u"ファイルが見つかりません。"_s},
        {u"/dev/null"_s, u"ファイルをコピーできません（通常のファイルではありません）。"_s},
        {fifo, u"ファイルをコピーできません（通常のファイルではありません）。"_s},
        {large, u"ファイルをコピーできません（50,000,000 バイトを超えています）。"_s},
    };
    for (const auto& k : cases) {
        // Both copy functions are run on each case and must give the same refusal.
        for (const auto copy : {&contentfiles::CopyDocFile, &contentfiles::CopyWlmFile}) {
            QString message;
            ASSERT_TRUE(trap.endsWithoutWaiting([&] {
                try {
                    copy(k.path, kAt);
                } catch (const std::runtime_error& e) {
                    message = QString::fromStdString(e.what());
                }
            }));
            // The message gives the reason, then a newline, then the source path.
            EXPECT_EQ(message, k.message + u"\n"_s + k.path);
        }
    }
    // No refused copy leaves a partial file in either folder.
    EXPECT_TRUE(filesIn(contentfiles::wordFolder()).isEmpty());
    EXPECT_TRUE(filesIn(contentfiles::pageFolder()).isEmpty());
}

TEST_F(ContentFilesTest, TheHtmlOutputReplacesOnlyTheExtension) {
    EXPECT_EQ(contentfiles::htmlOutputOf(u"/data/htmldata/20030622140509.wlm"_s), u"/data/htmldata/20030622140509.htm"_s);
    // Only the last extension changes, and a folder whose name ends in .wlm is left alone.
    EXPECT_EQ(contentfiles::htmlOutputOf(u"/data/a.wlm/b.wlm"_s), u"/data/a.wlm/b.htm"_s);
}

TEST_F(ContentFilesTest, OnlyTheLibrarysOwnFilesAreRemoved) {
    const QString doc = writeFile(contentfiles::wordFolder() + u"/1.doc"_s, "x");
    const QString htm = writeFile(contentfiles::pageFolder() + u"/1.htm"_s, "x");
    const QString users = writeFile(dir.filePath(u"own/1.doc"_s), "x");
    const QString nested = writeFile(contentfiles::wordFolder() + u"/sub/1.doc"_s, "x");
    const QString outside = writeFile(forms::programFolder() + u"/base.doc"_s, "x");
    // The list mixes the library's own files with files that must survive: a user's file, a file
    // one folder deeper, a path that leaves the word folder through "..", a missing file and an
    // empty path.
    contentfiles::removeOwnFiles({doc, htm, users, nested, contentfiles::wordFolder() + u"/../base.doc"_s,
                                  contentfiles::pageFolder() + u"/none.wlm"_s, QString()});
    EXPECT_FALSE(QFile::exists(doc));
    EXPECT_FALSE(QFile::exists(htm));
    EXPECT_TRUE(QFile::exists(users));
    // Only files lying directly in the word or page folder are removed, so the nested file stays.
    EXPECT_TRUE(QFile::exists(nested));
    EXPECT_TRUE(QFile::exists(outside));
}

}  // namespace
