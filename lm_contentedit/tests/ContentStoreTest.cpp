/*
 * Checks the contentstore functions against a test database through the ContentTest fixture, whose
 * helpers seed folders, items and attachment rows, read columns and counters back, and write files
 * into the word and page folders. nodes() reads as folder number, '<' parent, ':' F or C and name,
 * then '/' content number. attachRows() reads as group/sequence:file name. The failing cases check
 * that the rows, counters and files they set up are left as before, so each store call must undo
 * its own partial work.
 */
#include "lm_contentedit/ContentStore.h"
#include "lm_contentedit/tests/ContentFixture.h"
#include "platform/db/Error.h"

namespace {

using StoreTest = ContentTest;
namespace store = contentstore;

// With the counters at 4 and 9, the new folder takes 5, and the item under it takes folder 6 and
// content 10. Each new number is its counter plus one, and the counter is left at the number
// taken.
TEST_F(StoreTest, NewFoldersAndItemsTakeTheNextNumbers) {
    raise(u"C_FOLDER"_s, 4);
    raise(u"CONTENT"_s, 9);
    EXPECT_EQ(store::createFolder(c, 0, u"O'Neil"_s), 5);
    const store::Item item = store::createItem(c, 5, u"ご案内"_s, QDate(2004, 1, 5));
    EXPECT_EQ(item.folderNo, 6);
    EXPECT_EQ(item.contentNo, 10);
    EXPECT_EQ(nodes(), u"5<0:F O'Neil/0 6<5:C ご案内/10"_s);
    EXPECT_EQ(counter(u"C_FOLDER"_s), 6);
    EXPECT_EQ(counter(u"CONTENT"_s), 10);
    // Given only a date, the creation date is stored as yyyy/MM/dd text with no time part.
    EXPECT_EQ(column(10, u"CREATE_DATE"_s).toString(), u"2004/01/05"_s);
    for (const QString& empty : {u"NAME"_s, u"SUBJECT"_s, u"TEXT_CONTENT"_s, u"HTML_CONTENT"_s, u"DOC_FILENAME"_s,
                                 u"WLM_FILENAME"_s, u"ATTACH_NO"_s, u"UPDATE_DATE"_s})
        EXPECT_TRUE(column(10, empty).isNull()) << empty.toStdString();
    // rename finds the node by its folder number, 6, not by its content number, 10.
    store::rename(c, 6, u"お知らせ"_s);
    EXPECT_EQ(nodes(), u"5<0:F O'Neil/0 6<5:C お知らせ/10"_s);
}

// Content number 1 is already taken while both counters are 0, so the insert for the new item
// collides. The folder row and both counter bumps must be undone with it.
TEST_F(StoreTest, ANewItemThatFailsLeavesNothing) {
    c.execute(u"INSERT INTO CONTENT (CONTENT_NO, CREATE_DATE) VALUES (1, '2026/01/01')"_s);  // the number is taken
    EXPECT_THROW(store::createItem(c, 0, u"a"_s), db::Error);
    EXPECT_EQ(nodes(), QString());
    EXPECT_EQ(counter(u"C_FOLDER"_s), 0);
    EXPECT_EQ(counter(u"CONTENT"_s), 0);
}

// Each case lists its parts in the order text, HTML, document, page file, attachment group. テキスト
// needs a non-empty text, [添付] needs a non-zero group beside that text, HTML needs an HTML part
// and 文書 needs a document. A page file alone adds nothing, and an item with no shown part gets no
// brackets.
TEST_F(StoreTest, KindSuffixes) {
    const struct {
        ItemParts parts;
        const char16_t* suffix;
    } cases[] = {
        {{}, u""},
        {{u"t"_s, u"<p>"_s}, u"[テキスト/HTML]"},
        {{u"t"_s, {}, u"/d.doc"_s, {}, 3}, u"[テキスト[添付]/文書]"},
        {{u"t"_s, u"<p>"_s, u"/d.doc"_s}, u"[テキスト/HTML/文書]"},
        {{u""_s, {}, {}, {}, 3}, u""},  // attachments show only with a text
        {{u"t"_s, {}, {}, {}, QVariant(0)}, u"[テキスト]"},
        {{{}, u"<p>"_s, {}, u"/p.wlm"_s}, u"[HTML]"},
    };
    // The folder number, the item number and the content number all equal the case number, so a
    // failing case is reported by its position.
    int no = 0;
    for (const auto& k : cases) {
        ++no;
        addItem(no, 0, u"A"_s, no, k.parts);
        EXPECT_EQ(store::kindSuffix(c, no), QString::fromUtf16(k.suffix)) << no;
    }
    EXPECT_EQ(store::kindSuffix(c, 99), QString());  // no row
}

// The next group is one above the highest group in use, not the count of groups: groups 1 and 5
// give 6, and an empty table gives 1.
TEST_F(StoreTest, NextAttachmentGroup) {
    EXPECT_EQ(store::next_attach_no(c), 1);
    attach(1, 1, u"/a"_s);
    attach(5, 2, u"/b"_s);
    EXPECT_EQ(store::next_attach_no(c), 6);
}

// A copy takes the next folder and content numbers (2 becomes 3, 7 becomes 8). Its document and
// page files are named from the given time as yyyyMMddhhmmss, and every attachment row is
// duplicated under a new group, here 5.
TEST_F(StoreTest, CopyingAnItemOfEveryKind) {
    const QString doc = writeFile(contentfiles::wordFolder() + u"/20260101000000.doc"_s, "word");
    const QString wlm = writeFile(contentfiles::pageFolder() + u"/20260101000000.wlm"_s, "page");
    writeFile(contentfiles::pageFolder() + u"/20260101000000.htm"_s, "<html>");
    const QString text = u"{{姓}} 様 '%05' %1"_s;
    addFolder(1, 0, u"F"_s);
    addItem(2, 1, u"It's"_s, 7, {text, u"<p>'%03'</p>"_s, doc, wlm, 4});
    attach(4, 1, dir.filePath(u"a.pdf"_s));
    attach(4, 3, dir.filePath(u"b.png"_s));
    const QDateTime at(QDate(2026, 12, 14), QTime(9, 8, 7));

    const store::Item copy = store::copyItem(c, 2, at);
    EXPECT_EQ(copy.folderNo, 3);
    EXPECT_EQ(copy.contentNo, 8);
    EXPECT_EQ(nodes(), u"1<0:F F/0 2<1:C It's/7 3<1:C It's/8"_s);
    EXPECT_EQ(counter(u"C_FOLDER"_s), 3);
    EXPECT_EQ(counter(u"CONTENT"_s), 8);
    EXPECT_EQ(column(8, u"TEXT_CONTENT"_s).toString(), text);
    EXPECT_EQ(column(8, u"HTML_CONTENT"_s).toString(), u"<p>'%03'</p>"_s);
    const QString docCopy = column(8, u"DOC_FILENAME"_s).toString();
    const QString wlmCopy = column(8, u"WLM_FILENAME"_s).toString();
    EXPECT_EQ(docCopy, contentfiles::wordFolder() + u"/20261214090807.doc"_s);
    EXPECT_EQ(wlmCopy, contentfiles::pageFolder() + u"/20261214090807.wlm"_s);
    EXPECT_EQ(readFile(docCopy), "word");
    EXPECT_EQ(readFile(wlmCopy), "page");
    EXPECT_FALSE(QFile::exists(contentfiles::pageFolder() + u"/20261214090807.htm"_s));  // the output is not copied
    EXPECT_EQ(column(8, u"ATTACH_NO"_s).toInt(), 5);
    EXPECT_EQ(attachRows(), (QStringList{u"4/1:a.pdf"_s, u"4/3:b.png"_s, u"5/1:a.pdf"_s, u"5/3:b.png"_s}));
    EXPECT_EQ(column(8, u"CREATE_DATE"_s).toString(), u"2026/12/14 09:08:07"_s);
    // These columns are left empty on the copy.
    for (const QString& empty : {u"NAME"_s, u"SUBJECT"_s, u"UPDATE_DATE"_s}) EXPECT_TRUE(column(8, empty).isNull());

    // A second copy within the same second gets files of its own.
    const store::Item again = store::copyItem(c, 2, at);
    // The timestamp name is already taken, so _1 goes before the extension. The first copy's file
    // keeps its content, and the folder then holds the source and two copies.
    EXPECT_EQ(column(again.contentNo, u"DOC_FILENAME"_s).toString(), contentfiles::wordFolder() + u"/20261214090807_1.doc"_s);
    EXPECT_EQ(readFile(docCopy), "word");
    EXPECT_EQ(filesIn(contentfiles::wordFolder()).size(), 3);
}

// The sources are an item with group 0, an item with no parts and a folder node whose content row
// is gone. Each copy still gets a new content row with group 0 and no document, numbered 4, 5 and
// 6.
TEST_F(StoreTest, CopyingAnItemWithoutAttachmentsOrFiles) {
    addItem(1, 0, u"a"_s, 1, {u"t"_s, {}, {}, {}, QVariant(0)});
    addItem(2, 0, u"b"_s, 2, {});
    addItem(3, 0, u"no row"_s, 3);
    c.execute(u"DELETE FROM CONTENT WHERE CONTENT_NO = 3"_s);
    for (int source : {1, 2, 3}) {
        const store::Item copy = store::copyItem(c, source);
        EXPECT_EQ(column(copy.contentNo, u"ATTACH_NO"_s).toInt(), 0);
        EXPECT_EQ(column(copy.contentNo, u"DOC_FILENAME"_s).toString(), QString());
    }
    EXPECT_TRUE(attachRows().isEmpty());
    EXPECT_EQ(contentNumbers(), (QList<int>{1, 2, 4, 5, 6}));
    EXPECT_TRUE(filesIn(contentfiles::wordFolder()).isEmpty());
}

// The page file is copied before the document, so the missing document aborts the copy after one
// file was made. That file, the new rows and the counter bumps are all undone, and no transaction
// stays open.
TEST_F(StoreTest, ACopyWhoseFileIsMissingLeavesNothing) {
    const QString wlm = writeFile(contentfiles::pageFolder() + u"/p.wlm"_s, "page");
    addItem(1, 0, u"a"_s, 1, {u"t"_s, {}, QString(contentfiles::wordFolder() + u"/gone.doc"_s), wlm, 2});
    attach(2, 1, u"/x"_s);
    EXPECT_THROW(store::copyItem(c, 1), std::runtime_error);
    EXPECT_EQ(nodes(), u"1<0:C a/1"_s);
    EXPECT_EQ(contentNumbers(), QList<int>{1});
    EXPECT_EQ(attachRows(), QStringList{u"2/1:x"_s});
    EXPECT_EQ(counter(u"C_FOLDER"_s), 1);
    EXPECT_EQ(counter(u"CONTENT"_s), 1);
    EXPECT_EQ(filesIn(contentfiles::pageFolder()), QStringList{u"p.wlm"_s});  // the page copy made first is gone again
    EXPECT_EQ(c.transactionLevel(), 0);
}

// Folder 1 holds folder 2 and item 4, and folder 2 holds item 3, so deleting 1 removes four nodes.
// The .htm file sharing the page file's base name goes too. The shared document stays while item 5
// names it. Attached files lose only their rows.
TEST_F(StoreTest, DeletingASubtreeRemovesEveryRowAndFile) {
    const QString doc = writeFile(contentfiles::wordFolder() + u"/1.doc"_s, "w");
    const QString wlm = writeFile(contentfiles::pageFolder() + u"/1.wlm"_s, "p");
    const QString htm = writeFile(contentfiles::pageFolder() + u"/1.htm"_s, "h");
    const QString shared = writeFile(contentfiles::wordFolder() + u"/shared.doc"_s, "s");
    const QString attached = writeFile(dir.filePath(u"mine/attached.pdf"_s), "a");
    addFolder(1, 0, u"top"_s);
    addFolder(2, 1, u"inner"_s);
    addItem(3, 2, u"deep"_s, 1, {u"t"_s, {}, doc, wlm, 1});
    addItem(4, 1, u"flat"_s, 2, {u"t"_s, {}, shared});
    addItem(5, 0, u"other"_s, 3, {u"t"_s, {}, shared, {}, 2});
    attach(1, 1, attached);
    attach(2, 1, attached);

    EXPECT_EQ(store::deleteTree(c, 1), 4);
    EXPECT_EQ(nodes(), u"5<0:C other/3"_s);
    EXPECT_EQ(contentNumbers(), QList<int>{3});
    EXPECT_EQ(attachRows(), QStringList{u"2/1:attached.pdf"_s});
    for (const QString& gone : {doc, wlm, htm}) EXPECT_FALSE(QFile::exists(gone)) << gone.toStdString();
    EXPECT_TRUE(QFile::exists(shared));    // another item still names it
    EXPECT_TRUE(QFile::exists(attached));  // attached files are the user's

    // Item 5 was the last user of shared.doc, so deleting it removes the file and attachment group
    // 2.
    EXPECT_EQ(store::deleteTree(c, 5), 1);  // an item alone
    EXPECT_EQ(nodes(), QString());
    EXPECT_TRUE(contentNumbers().isEmpty());
    EXPECT_TRUE(attachRows().isEmpty());
    EXPECT_FALSE(QFile::exists(shared));
}

// The trigger aborts the delete of the second content row partway through the subtree. Every row
// and the first item's document survive.
TEST_F(StoreTest, AFailedDeleteKeepsEveryRowAndFile) {
    const QString doc = writeFile(contentfiles::wordFolder() + u"/1.doc"_s, "w");
    addFolder(1, 0, u"top"_s);
    addItem(2, 1, u"a"_s, 1, {u"t"_s, {}, doc});
    addItem(3, 1, u"b"_s, 2, {u"t"_s});
    c.execute(u"CREATE TRIGGER refuse BEFORE DELETE ON CONTENT WHEN old.CONTENT_NO = 2 BEGIN SELECT RAISE(ABORT, 'no'); END"_s);
    EXPECT_THROW(store::deleteTree(c, 1), db::Error);
    EXPECT_EQ(nodes(), u"1<0:F top/0 2<1:C a/1 3<1:C b/2"_s);
    EXPECT_EQ(contentNumbers(), (QList<int>{1, 2}));
    EXPECT_TRUE(QFile::exists(doc));
}

// Folders 1 and 2 name each other as parent. The walk must stop once each node is seen, counting 2
// rather than looping.
TEST_F(StoreTest, ALoopOfParentsEnds) {
    addFolder(1, 2, u"a"_s);
    addFolder(2, 1, u"b"_s);
    EXPECT_EQ(store::deleteTree(c, 1), 2);
    EXPECT_EQ(nodes(), QString());
}

// Parts flags are text, HTML and document, in that order. A cleared column reads as empty, and the
// page file and attachment group are left as they were.
TEST_F(StoreTest, ClearingParts) {
    const struct {
        store::Parts which;
        const char* left;  // text html doc, "-" for empty
    } cases[] = {
        {{true, false, false}, "- h d"},
        {{false, true, true}, "t - -"},
        {{false, false, false}, "t h d"},
    };
    int no = 0;
    for (const auto& k : cases) {
        ++no;
        addItem(no, 0, u"a"_s, no, {u"t"_s, u"h"_s, u"d"_s, u"w"_s, 1});
        store::clearParts(c, no, k.which);
        QStringList left;
        for (const QString& col : {u"TEXT_CONTENT"_s, u"HTML_CONTENT"_s, u"DOC_FILENAME"_s}) {
            const QString v = column(no, col).toString();
            left << (v.isEmpty() ? u"-"_s : v);
        }
        EXPECT_EQ(left.join(u' '), QString::fromLatin1(k.left)) << no;
        EXPECT_EQ(column(no, u"WLM_FILENAME"_s).toString(), u"w"_s);
        EXPECT_EQ(column(no, u"ATTACH_NO"_s).toInt(), 1);
        // parts() reports a part present exactly when it was not cleared, and returns nothing for
        // an item number with no row.
        const std::optional<store::Parts> p = store::parts(c, no);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->text, !k.which.text);
        EXPECT_EQ(p->html, !k.which.html);
    }
    EXPECT_FALSE(store::parts(c, 99));
}

}  // namespace
