/*
 * Checks the text merge against the fixture's book: each {{name}} takes the address field or
 * definition of that title, a line left holding only an empty keyword is dropped with its own
 * break, and a trailing break goes. Parameterised cases run one merge each through the shared send
 * object. The plain tests cover one-pass start_replace_Text, failing columns and books, merging on
 * a caller's connection, long content, CheckTextReplace, the keyword table, the event loop and
 * when an address is read again. Send and preview are set side by side where they differ: the send
 * throws, yields to the event loop, writes the keyword table and reuses an address it has read;
 * the preview does none of these.
 */
#include "platform/db/Error.h"
#include "platform/db/OpenFiles.h"

#include <QTimer>
#include "lm_merge/tests/MergeFixture.h"

using namespace Qt::StringLiterals;

namespace {

// One parameterised case: a label printed on failure, the address merged, the content, and the
// expected result.
struct MergeCase {
    const char* what;
    int address;
    QString text;
    QString merged;
};

class FieldMerge : public MergeFixture, public ::testing::WithParamInterface<MergeCase> {};

// Besides the value, the merge must not be flagged as failed and must show no message.
TEST_P(FieldMerge, MergesAsTheAddressHoldsIt) {
    const MergeCase& m = GetParam();
    EXPECT_EQ(merge(m.address, m.text), m.merged) << m.what;
    EXPECT_FALSE(send.mergeFailed()) << m.what;
    EXPECT_TRUE(messages.texts().isEmpty()) << m.what;
}

// In the nested case the name runs from the first {{ to the first }}, giving x{{姓, which names no
// field, so the text stays as written.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldMerge,
    ::testing::Values(
        MergeCase{"text fields", 1, u"{{姓}} {{名}}様"_s, u"山田 太郎様"_s},
        MergeCase{"date", 1, u"{{誕生日}}"_s, u"1970/05/06"_s},
        MergeCase{"date with a time", 3, u"{{誕生日}}"_s, u"2000/01/02 09:05:00"_s},
        MergeCase{"number", 1, u"{{年齢}}歳"_s, u"42歳"_s},
        MergeCase{"decimal number", 3, u"{{年齢}}"_s, u"2.5"_s},
        MergeCase{"yes/no", 1, u"{{DM}}/{{dm}}"_s, u"True/True"_s},  // names compare without case
        MergeCase{"no", 3, u"{{DM}}"_s, u"False"_s},
        MergeCase{"memo with a line break", 3, u"[{{備考}}]"_s, u"[a\r\nb]"_s},
        MergeCase{"Null date", 2, u"x{{誕生日}}"_s, u"x"_s},
        MergeCase{"no such address", 99, u"{{姓}}様"_s, u"様"_s},
        MergeCase{"adjacent", 1, u"{{姓}}{{名}}"_s, u"山田太郎"_s},
        MergeCase{"written twice", 1, u"{{姓}}と{{姓}}"_s, u"山田と山田"_s},
        MergeCase{"nested: the stray braces swallow the keyword", 1, u"{{x{{姓}}"_s, u"{{x{{姓}}"_s},
        MergeCase{"unknown stays", 1, u"{{不明}}様"_s, u"{{不明}}様"_s},
        MergeCase{"full-width braces stay", 1, u"｛｛姓｝｝"_s, u"｛｛姓｝｝"_s},
        MergeCase{"a quote in a name is only a name", 1, u"{{a'b}} {{姓}}"_s, u"{{a'b}} 山田"_s},
        MergeCase{"empty text", 1, u""_s, u""_s},
        MergeCase{"trailing line break dropped", 1, u"a\r\n"_s, u"a"_s},
        MergeCase{"leading line break kept", 1, u"\r\na"_s, u"\r\na"_s},
        MergeCase{"empty field with honorific", 2, u"{{姓}}様"_s, u"様"_s},
        MergeCase{"empty keyword line dropped", 2, u"a\r\n{{姓}}\r\nb"_s, u"a\r\nb"_s},
        MergeCase{"full-width spaces around it", 2, u"a\r\n　{{姓}}　\r\nb"_s, u"a\r\nb"_s},
        MergeCase{"one half- and one full-width space stay", 2, u"a\r\n 　{{姓}}\r\nb"_s, u"a\r\n 　\r\nb"_s},
        MergeCase{"tabs stay", 2, u"\t{{姓}}\r\nb"_s, u"\t\r\nb"_s},
        MergeCase{"blank line without keyword stays", 2, u"a\r\n \r\n\r\nb"_s, u"a\r\n \r\n\r\nb"_s},
        MergeCase{"dropped last line leaves the break before it", 2, u"a\r\n{{姓}}"_s, u"a\r\n"_s}));

// Lines end in CR LF, LF or CR alike, whatever typed or imported the content (earlier versions stored the
// editor's lines with LF); each line keeps its own ending. Address 4 has a name and nothing else.
class LineEnds : public MergeFixture, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(LineEnds, EveryLineBreakEndsALine) {
    const MergeCase& m = GetParam();
    // NOTE of address 4 holds a keyword itself, so the last case shows that a merged value is not
    // scanned again; its other fields are Null and merge as empty.
    address(4, {u"山田"_s, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), u"{{姓}}"_s});
    EXPECT_EQ(merge(m.address, m.text), m.merged) << m.what;
    EXPECT_EQ(preview(m.address, m.text), m.merged) << m.what;
    // The HTML merge gives the same results here because none of these values holds a character it
    // escapes.
    EXPECT_EQ(send.lm_merge_Html(book, m.address, m.text), m.merged) << m.what;
    EXPECT_FALSE(send.mergeFailed()) << m.what;
}

// The only-breaks case: \n, \r and \r\n end three empty lines that hold no keyword, so they stay,
// and only the final \r\n goes as the trailing break, leaving \n\r.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineEnds,
    ::testing::Values(
        MergeCase{"LF: the empty line goes", 4, u"{{姓}}様\n{{メール}}\n以上"_s, u"山田様\n以上"_s},
        MergeCase{"CR: the empty line goes", 4, u"{{姓}}様\r{{メール}}\r以上"_s, u"山田様\r以上"_s},
        MergeCase{"CR LF: the empty line goes", 4, u"{{姓}}様\r\n{{メール}}\r\n以上"_s, u"山田様\r\n以上"_s},
        MergeCase{"LF: filled lines stay", 1, u"{{姓}}様\n{{メール}}\n以上"_s, u"山田様\nt@example.jp\n以上"_s},
        MergeCase{"mixed: each line keeps its own break", 1, u"{{姓}}\r\n{{名}}\n{{年齢}}\r末"_s,
                  u"山田\r\n太郎\n42\r末"_s},
        MergeCase{"mixed: a dropped line takes its own break", 4, u"a\n{{名}}\r\nb\r{{DM}}\nc"_s,
                  u"a\nb\rc"_s},
        MergeCase{"LF: full-width spaces around it", 4, u"a\n　{{名}}　\nb"_s, u"a\nb"_s},
        MergeCase{"LF: one half- and one full-width space stay", 4, u"a\n 　{{名}}\nb"_s, u"a\n 　\nb"_s},
        MergeCase{"LF: blank lines without keyword stay", 4, u"a\n\n \nb"_s, u"a\n\n \nb"_s},
        MergeCase{"CR LF is one break, LF CR two", 4, u"a\r\nb\n\rc\r\r\nd"_s, u"a\r\nb\n\rc\r\r\nd"_s},
        MergeCase{"trailing LF dropped", 1, u"{{姓}}\n"_s, u"山田"_s},
        MergeCase{"trailing CR dropped", 1, u"{{姓}}\r"_s, u"山田"_s},
        MergeCase{"leading LF kept", 1, u"\n{{姓}}"_s, u"\n山田"_s},
        MergeCase{"dropped last LF line leaves the break before it", 4, u"a\n{{名}}"_s, u"a\n"_s},
        MergeCase{"only breaks", 4, u"\n\r\r\n"_s, u"\n\r"_s},
        // Each keyword is replaced where it stands: a value is not merged again.
        MergeCase{"a value holding a keyword stays as it is", 4, u"{{備考}} {{姓}}\n{{備考}}"_s,
                  u"{{姓}} 山田\n{{姓}}"_s}));

// Address 2 is all Null. In the first case the keyword line goes with its break, and the last
// keyword goes alone, giving "a\nb ". Two keywords on one line are not alone on it, so only they
// go and the line stays empty.
TEST_F(MergeFixture, OnePassRemovesTheOwnLineOfAnEmptyKeywordWhateverTheBreaks) {
    const struct {
        QString text;
        QString merged;
    } cases[] = {
        {u"a\n{{姓}}\nb {{姓}}"_s, u"a\nb "_s},
        {u"a\r{{姓}}\rb"_s, u"a\rb"_s},
        {u"a\r\n{{姓}}\nb"_s, u"a\r\nb"_s},
        {u"a\n{{姓}}\r\n{{姓}}\rb"_s, u"a\nb"_s},
        {u"{{姓}}\nb"_s, u"\nb"_s},  // not alone between two breaks: only the keyword goes
        {u"a\n{{姓}}"_s, u"a\n"_s},
        {u"a\n{{姓}}{{名}}\nb"_s, u"a\n\nb"_s},
    };
    for (const auto& k : cases)
        EXPECT_EQ(send.start_replace_Text(book, 2, k.text), k.merged) << k.text.toStdString();
    EXPECT_EQ(send.start_replace_Text(book, 1, u"a\n{{姓}}\rb"_s), u"a\n山田\rb"_s);
}

TEST_F(MergeFixture, OnePassRemovesAnEmptyKeywordsOwnLine) {
    EXPECT_EQ(send.start_replace_Text(book, 2, u"a\r\n{{姓}}\r\nb {{姓}}"_s), u"a\r\nb "_s);
    EXPECT_EQ(send.start_replace_Text(book, 1, u"a\r\n{{姓}}\r\nb"_s), u"a\r\n山田\r\nb"_s);
}

// A field and a definition are both titled 姓, and the field's value is used instead of the
// definition's 定義.
TEST_F(MergeFixture, AFieldNameIsTakenBeforeADefinitionOfTheSameTitle) {
    definition(1, u"姓"_s, 10);
    result(10, 0, 1, u"S"_s, u"定義"_s);
    EXPECT_EQ(merge(1, u"{{姓}}"_s), u"山田"_s);
}

TEST_F(MergeFixture, AColumnMissingFromTheBookFailsTheLineAndTellsTheCaller) {
    for (const QString& id : {u"GHOST"_s, u"NAME1 FROM ADDRESS --"_s})
        c.execute(
            u"INSERT INTO FIELD (FIELD_ID, FIELD_NAME, ATTR, IME, DISP_SEQNO) VALUES (?, ?, 'T', '0', 99)"_s,
            {id, id == u"GHOST"_s ? u"幽霊"_s : u"罠"_s});
    // The first line merges. The second names GHOST, which the book lacks, and stays as written,
    // even its {{姓}}. The third, which names the other added field, also stays.
    EXPECT_EQ(merge(1, u"{{姓}}\r\n{{姓}}{{幽霊}}\r\n{{罠}}"_s), u"山田\r\n{{姓}}{{幽霊}}\r\n{{罠}}"_s);
    EXPECT_TRUE(send.mergeFailed());
    // The next merge starts clean.
    EXPECT_EQ(merge(1, u"{{姓}}"_s), u"山田"_s);
    EXPECT_FALSE(send.mergeFailed());
}

TEST_F(MergeFixture, ABookThatCannotBeOpenedReachesTheSendButNotThePreview) {
    // The book is created and then its file is deleted, so the path names nothing that can be
    // opened.
    const QString missing = testing_books::makeBook(dir, u"gone.lmdb"_s);
    QFile::remove(dir.filePath(u"gone.lmdb"_s));
    EXPECT_THROW(send.lm_merge_Text(missing, 1, u"{{姓}}"_s), db::Error);
    Email_preview p;
    // The preview does not throw: it returns the content unchanged and reports the failure through
    // mergeFailed.
    EXPECT_EQ(p.lm_merge_Text(missing, 1, u"{{姓}}"_s), u"{{姓}}"_s);
    EXPECT_TRUE(p.mergeFailed());
}

// A run hands the merge the connection it reads and writes the job through: the merge opens none of its
// own, follows the connection it is given to another book, and fails, without throwing, on one not open.
TEST_F(MergeFixture, OnTheCallersConnectionTheMergeOpensNoneOfItsOwn) {
    definition(1, u"挨拶"_s, 10);
    result(10, 0, 1, u"S"_s, u"こんにちは"_s);
    const QString path = c.dataSource();
    // c holds the file open, so the count is positive; an equal count after the merges shows that
    // none of them opened another descriptor.
    const int before = db::descriptorsOn(path);
    ASSERT_GT(before, 0);
    EXPECT_EQ(send.lm_merge_Text(c, 1, u"{{姓}} {{名}}\r\n{{挨拶}}"_s), u"山田 太郎\r\nこんにちは"_s);
    EXPECT_EQ(send.lm_merge_Html(c, 1, u"<p>{{姓}}</p>"_s), u"<p>山田</p>"_s);
    EXPECT_EQ(send.start_replace_Text(c, 3, u"{{姓}}{{挨拶}}"_s), u"佐藤こんにちは"_s);
    EXPECT_FALSE(send.mergeFailed());
    Email_preview shown;
    EXPECT_EQ(shown.lm_merge_Text(c, 3, u"{{名}}"_s), u"花子"_s);
    EXPECT_EQ(db::descriptorsOn(path), before);

    // Another book, the same address number: nothing read from the first is used.
    db::Connection other(testing_books::makeBook(dir, u"other.lmdb"_s));
    other.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, NAME1) VALUES (1, '別')"_s);
    // 挨拶 is defined only in the first book, so it stays unmerged here, and 姓 comes from the other
    // book's address 1.
    EXPECT_EQ(send.lm_merge_Text(other, 1, u"{{姓}}{{挨拶}}"_s), u"別{{挨拶}}"_s);
    EXPECT_EQ(send.lm_merge_Text(c, 1, u"{{姓}}{{挨拶}}"_s), u"山田こんにちは"_s);

    db::Connection closed;
    // A default Connection is not open: the content comes back unchanged and the failure is
    // flagged, and the next merge on c clears the flag.
    EXPECT_EQ(send.lm_merge_Text(closed, 1, u"{{姓}}"_s), u"{{姓}}"_s);
    EXPECT_TRUE(send.mergeFailed());
    EXPECT_EQ(send.lm_merge_Text(c, 1, u"{{姓}}"_s), u"山田"_s);
    EXPECT_FALSE(send.mergeFailed());
}

TEST_F(MergeFixture, AHundredThousandCharacterContentMerges) {
    QString text;
    QString expected;
    while (text.size() < 100000) {
        text += u"{{姓}}様 本文本文本文本文本文本文本文本文本文本文本文本文本文本文本文本文\r\n"_s;
        expected += u"山田様 本文本文本文本文本文本文本文本文本文本文本文本文本文本文本文本文\r\n"_s;
    }
    // Because the content ends in 末尾 rather than a break, no trailing break is dropped, and text
    // and expected keep the same shape.
    text += u"末尾"_s;
    expected += u"末尾"_s;
    ASSERT_GT(text.size(), 100000);
    EXPECT_EQ(merge(1, text), expected);
    EXPECT_EQ(send.start_replace_Text(book, 1, text), expected);
    EXPECT_FALSE(send.mergeFailed());
}

TEST_F(MergeFixture, CheckTextReplaceNamesTheFirstUnknownKeyword) {
    definition(1, u"挨拶"_s, 10);
    // Content whose keywords are all fields or definition titles passes without a message, and so
    // does empty content.
    EXPECT_TRUE(send.CheckTextReplace(book, 0, u"{{姓}}{{挨拶}} plain"_s));
    EXPECT_TRUE(send.CheckTextReplace(book, 0, u""_s));
    EXPECT_TRUE(messages.texts().isEmpty());
    // Two unknown keywords still give exactly one message box.
    EXPECT_FALSE(send.CheckTextReplace(book, 0, u"{{姓}}{{不明}}{{他}}"_s));
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown()[0].text, u"Error......"_s);
    EXPECT_EQ(messages.shown()[0].title, u"Lumaro"_s);
}

TEST_F(MergeFixture, EachPassLeavesItsKeywordsInTheKeywordTable) {
    definition(1, u"挨拶"_s, 10);
    result(10, 0, 1, u"S"_s, u"こんにちは\r\nまた"_s);
    QList<KeywordEntry>& table = lm_merge::keywordTable();
    // The shared table is filled with four entries, so what the pass writes can be told apart from
    // what it leaves.
    table = {KeywordEntry{u""_s, u"k0"_s, u""_s}, KeywordEntry{u""_s, u"k1"_s, u""_s},
             KeywordEntry{u""_s, u"k2"_s, u""_s}, KeywordEntry{u""_s, u"k3"_s, u""_s}};
    // Three keywords overwrite entries 0 to 2 in order and entry 3 keeps its key; the definition's
    // CR LF is stored as a lone CR.
    send.start_replace_Text(book, 1, u"{{姓}}{{挨拶}}{{不明}}"_s);
    ASSERT_EQ(table.size(), 4);  // 0 to the count
    EXPECT_EQ(table[3].Key, u"k3"_s);
    EXPECT_EQ(table[0].Kind + u':' + table[0].Value, u"F:山田"_s);
    EXPECT_EQ(table[1].Kind + u':' + table[1].Value, u"S:こんにちは\rまた"_s);
    EXPECT_EQ(table[2].Kind + u':' + table[2].Value, u"S:k2"_s);  // unresolved: its own key

    // The preview leaves the table as it was.
    const QString before = table[0].Value;
    Email_preview p;
    // Four keywords merged on address 3 in the preview still leave entry 0 with the value the send
    // wrote.
    p.lm_merge_Text(book, 3, u"{{姓}}{{名}}{{年齢}}{{DM}}"_s);
    ASSERT_EQ(table.size(), 4);
    EXPECT_EQ(table[0].Value, before);
}

TEST_F(MergeFixture, TheSendLetsTheEventLoopRunWhileItMergesThePreviewDoesNot) {
    bool ran = false;
    // A zero-delay timer fires only when the event loop handles events, so ran shows whether a
    // merge let the loop run.
    QTimer::singleShot(0, [&] { ran = true; });
    preview(1, u"{{姓}}{{名}}"_s);
    EXPECT_FALSE(ran);
    merge(1, u"{{姓}}{{名}}"_s);
    EXPECT_TRUE(ran);
}

}  // namespace

// The parts of one message are merged from one reading of the address; the next address, and every
// preview, reads afresh (a preview follows what the user just changed).
TEST_F(MergeFixture, TheSendReadsAnAddressOnceForTheParts) {
    using namespace Qt::StringLiterals;
    Email_preview shown;
    EXPECT_EQ(merge(1, u"{{姓}}"_s), u"山田"_s);
    EXPECT_EQ(shown.lm_merge_Text(book, 1, u"{{姓}}"_s), u"山田"_s);
    // Address 1 changes after the send has read it. The send's next part still gets 山田 while the
    // preview reads 髙橋, and once address 3 has been merged the send reads address 1 again.
    c.execute(u"UPDATE ADDRESS SET NAME1 = '髙橋' WHERE ADDRESS_NO = 1"_s);
    EXPECT_EQ(send.lm_merge_Html(book, 1, u"<p>{{姓}}</p>"_s), u"<p>山田</p>"_s);
    EXPECT_EQ(shown.lm_merge_Text(book, 1, u"{{姓}}"_s), u"髙橋"_s);
    EXPECT_EQ(merge(3, u"{{姓}}"_s), u"佐藤"_s);
    EXPECT_EQ(merge(1, u"{{姓}}"_s), u"髙橋"_s);
}
