/*
 * Tests how a substitution definition's decision tree is merged on MergeFixture's book, comparing
 * the send (merge, through the fixture's send object) with the preview. The fixture's helpers
 * build the tree node by node, so a test can rebuild or break it before merging. Besides which
 * branch a value takes, the tests pin down the failures: which keywords stay, when mergeFailed is
 * set and which messages each side shows.
 */
#include <QDir>
#include <QFile>

#include "addressbook/NamedFile.h"
#include "lm_merge/tests/MergeFixture.h"
#include "platform/db/testing/HeldLocks.h"
#include "platform/files/testing/FifoWatchdog.h"
#include "platform/files/testing/UnfitFiles.h"
#include "platform/text/Cp932.h"

using namespace Qt::StringLiterals;

namespace {

// 判定: a field test on one field; its ordinary branch (condition set 1) gives 当たり, the otherwise
// branch 外れ.
class DefinitionFixture : public MergeFixture {
  protected:
    // Definition 1, titled 判定, has its tree start at node 10; each test adds the nodes below it.
    void SetUp() override {
        MergeFixture::SetUp();
        definition(1, u"判定"_s, 10);
    }
    // Node 10 tests fieldId, and branch 11 takes condition set 1 to result 12. Without
    // withOtherwise there is no branch 13, so a value no branch takes leaves the keyword as
    // written. The rows of set 1 are left to the caller.
    void decide(const QString& fieldId, bool withOtherwise = true) {
        fieldTest(10, 0, 1, fieldId);
        branch(11, 10, 1, 1);
        result(12, 11, 1, u"S"_s, u"当たり"_s);
        if (withOtherwise) {
            otherwise(13, 10, 1);
            result(14, 13, 1, u"S"_s, u"外れ"_s);
        }
    }
};

// One decision: the field tested, the use type and columns of set 1's single row, the address, and
// the result expected from the send and from the preview.
struct BranchCase {
    const char* what;
    QString fieldId;
    QString useType;
    QVariantMap columns;
    int address;
    QString sent;
    QString previewed;
};

class BranchCases : public DefinitionFixture, public ::testing::WithParamInterface<BranchCase> {};

// The angle brackets show that the rest of the text is untouched; no case may raise a message.
TEST_P(BranchCases, TheFirstBranchThatHoldsGivesTheResult) {
    const BranchCase& b = GetParam();
    decide(b.fieldId);
    cond(1, 1, b.useType, b.columns);
    EXPECT_EQ(merge(b.address, u"<{{判定}}>"_s), u'<' + b.sent + u'>') << b.what;
    EXPECT_EQ(preview(b.address, u"<{{判定}}>"_s), u'<' + b.previewed + u'>') << b.what;
    EXPECT_TRUE(messages.texts().isEmpty()) << b.what;
}

const QString hit = u"当たり"_s;
const QString miss = u"外れ"_s;

// Both numeric cases that split are address 3, whose age is 2.5. The send rounds it to 2, so 2 <=
// 2 <= 2 holds and 2 > round(2.4) = 2 fails. The preview compares 2.5 itself and gets the opposite
// in each case.
INSTANTIATE_TEST_SUITE_P(
    Kinds, BranchCases,
    ::testing::Values(
        BranchCase{"text contains",
                   u"NAME1"_s,
                   u"S"_s,
                   {{u"S_METHOD"_s, u"1"_s}, {u"S_VAL"_s, u"田"_s}},
                   1,
                   hit,
                   hit},
        BranchCase{"text, other value",
                   u"NAME1"_s,
                   u"S"_s,
                   {{u"S_METHOD"_s, u"1"_s}, {u"S_VAL"_s, u"田"_s}},
                   3,
                   miss,
                   miss},
        BranchCase{"empty field: otherwise at once",
                   u"NAME1"_s,
                   u"S"_s,
                   {{u"S_METHOD"_s, u"1"_s}, {u"S_VAL"_s, u""_s}},
                   2,
                   miss,
                   miss},
        BranchCase{"date from",
                   u"BIRTH"_s,
                   u"D"_s,
                   {{u"D_F_METHOD"_s, u"1"_s}, {u"D_F_VAL"_s, u"1970/05/06"_s}},
                   1,
                   hit,
                   hit},
        BranchCase{"date before",
                   u"BIRTH"_s,
                   u"D"_s,
                   {{u"D_T_METHOD"_s, u"2"_s}, {u"D_T_VAL"_s, u"2000/01/02"_s}},
                   3,
                   miss,
                   miss},
        BranchCase{"number from 40",
                   u"AGE"_s,
                   u"N"_s,
                   {{u"N_F_METHOD"_s, u"1"_s}, {u"N_F_VAL"_s, 40.0}},
                   1,
                   hit,
                   hit},
        BranchCase{
            "number 2.5 rounds to 2",
            u"AGE"_s,
            u"N"_s,
            {{u"N_F_METHOD"_s, u"1"_s}, {u"N_F_VAL"_s, 2.0}, {u"N_T_METHOD"_s, u"1"_s}, {u"N_T_VAL"_s, 2.0}},
            3,
            hit,
            miss},
        BranchCase{"number above 2.4",
                   u"AGE"_s,
                   u"N"_s,
                   {{u"N_F_METHOD"_s, u"2"_s}, {u"N_F_VAL"_s, 2.4}},
                   3,
                   miss,
                   hit},
        BranchCase{"yes", u"DM"_s, u"B"_s, {{u"B_VAL"_s, true}}, 1, hit, hit},
        BranchCase{"yes against no", u"DM"_s, u"B"_s, {{u"B_VAL"_s, true}}, 3, miss, miss}));

// The rows of one set are alternatives. Address 1 fails equals x and contains z but still gets
// 当たり, so one row of set 1 holds for it.
TEST_F(DefinitionFixture, RowsOfASetAreAlternativesAndTheFirstBranchWins) {
    decide(u"NAME1"_s);
    cond(1, 1, u"S"_s, {{u"S_METHOD"_s, u"3"_s}, {u"S_VAL"_s, u"x"_s}});
    cond(1, 2, u"S"_s, {{u"S_METHOD"_s, u"2"_s}, {u"S_VAL"_s, u"山"_s}});
    cond(1, 3, u"S"_s, {{u"S_METHOD"_s, u"1"_s}, {u"S_VAL"_s, u"z"_s}});
    // A second ordinary branch that also holds comes after the first.
    branch(15, 10, 1, 2);
    result(16, 15, 1, u"S"_s, u"二番目"_s);
    // Contains with an empty text holds for any value, so branch 15 catches every address that set
    // 1 misses, ahead of the otherwise branch; address 3 lands here.
    cond(2, 1, u"S"_s, {{u"S_METHOD"_s, u"1"_s}, {u"S_VAL"_s, u""_s}});
    EXPECT_EQ(merge(1, u"{{判定}}"_s), u"当たり"_s);
    EXPECT_EQ(merge(3, u"{{判定}}"_s), u"二番目"_s);
}

// A tree that reaches no result leaves the keyword as written, and the merge is not counted as
// failed.
TEST_F(DefinitionFixture, WithoutAResultTheKeywordStays) {
    decide(u"NAME1"_s, false);
    cond(1, 1, u"S"_s, {{u"S_METHOD"_s, u"3"_s}, {u"S_VAL"_s, u"佐藤"_s}});
    EXPECT_EQ(merge(2, u"a {{判定}}"_s), u"a {{判定}}"_s);  // empty field, no otherwise branch
    EXPECT_EQ(merge(1, u"a {{判定}}"_s), u"a {{判定}}"_s);  // no branch holds
    c.execute(u"DELETE FROM REPLACE_M WHERE REPLACE_M_NO = 12"_s);
    // A new object is needed because an object keeps its keyword look-ups for its lifetime, so
    // send may still hold the tree as it was before the delete.
    ReplaceText fresh;
    EXPECT_EQ(fresh.lm_merge_Text(book, 3, u"a {{判定}}"_s),
              u"a {{判定}}"_s);  // a branch taken, no result below
    EXPECT_FALSE(fresh.mergeFailed());
}

// Two field tests in a chain: DM yes leads to a test on AGE, whose branch for 40 and over gives
// the field NAME2. Address 3 fails the first test and takes node 10's otherwise branch.
TEST_F(DefinitionFixture, ANestedFieldTestDecidesBelowABranch) {
    fieldTest(10, 0, 1, u"DM"_s);
    branch(11, 10, 1, 1);
    cond(1, 1, u"B"_s, {{u"B_VAL"_s, true}});
    fieldTest(12, 11, 1, u"AGE"_s);
    branch(13, 12, 1, 2);
    cond(2, 1, u"N"_s, {{u"N_F_METHOD"_s, u"1"_s}, {u"N_F_VAL"_s, 40.0}});
    result(14, 13, 1, u"F"_s, u"NAME2"_s);
    otherwise(15, 10, 1);
    result(16, 15, 1, u"S"_s, u"対象外"_s);
    EXPECT_EQ(merge(1, u"{{判定}}さん"_s), u"太郎さん"_s);
    EXPECT_EQ(merge(3, u"{{判定}}さん"_s), u"対象外さん"_s);
}

// Each result kind stands alone as the definition's root. It is merged inside a line and as a line
// of its own, and the keyword table is checked after the second merge.
TEST_F(DefinitionFixture, ResultsOfEveryKind) {
    const QString textFile = dir.filePath(u"挨拶.txt"_s);
    const QString emptyFile = dir.filePath(u"empty.txt"_s);
    QFile f(textFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text::toCp932(u"拝啓\r\n敬具"_s));
    f.close();
    QFile e(emptyFile);
    ASSERT_TRUE(e.open(QIODevice::WriteOnly));
    e.close();

    struct Kind {
        QString type;
        QVariant value;
        QString inLine;
        QString ownLine;
        QString tableKind;
        QString tableValue;
    };
    const QList<Kind> kinds{
        {u"S"_s, u"固定"_s, u"[固定]"_s, u"a\r\n固定\r\nb"_s, u"S"_s, u"固定"_s},
        {u"S"_s, u""_s, u"[]"_s, u"a\r\nb"_s, u"S"_s, u""_s},
        {u"S"_s, QVariant(), u"[]"_s, u"a\r\nb"_s, u"S"_s, u""_s},
        {u"F"_s, u"NAME1"_s, u"[山田]"_s, u"a\r\n山田\r\nb"_s, u"F"_s, u"山田"_s},
        {u"F"_s, u"NAME1"_s, u"[山田]"_s, u"a\r\n山田\r\nb"_s, u"F"_s, u"山田"_s},
        {u"T"_s, textFile, u"[拝啓\r\n敬具]"_s, u"a\r\n拝啓\r\n敬具\r\nb"_s, u"T"_s, textFile},
        {u"T"_s, emptyFile, u"[]"_s, u"a\r\nb"_s, u"T"_s, emptyFile},
        {u"I"_s, u"/pics/logo.png"_s, u"[/pics/logo.png]"_s, u"a\r\n/pics/logo.png\r\nb"_s, u"I"_s,
         u"/pics/logo.png"_s},
        {u"M"_s, u"/media/a.wav"_s, u"[/media/a.wav]"_s, u"a\r\n/media/a.wav\r\nb"_s, u"M"_s,
         u"/media/a.wav"_s}};
    // Each kind gets a new node number and a new ReplaceText, so nothing read for the previous
    // kind is reused.
    int node = 100;
    for (const Kind& k : kinds) {
        c.execute(u"DELETE FROM REPLACE_M"_s);
        ++node;
        c.execute(u"UPDATE REPLACE SET REPLACE_M_NO = ? WHERE REPLACE_NO = 1"_s, {node});
        result(node, 0, 1, k.type, k.value);
        ReplaceText r;
        EXPECT_EQ(r.lm_merge_Text(book, 1, u"[{{判定}}]"_s), k.inLine) << k.type.toStdString();
        EXPECT_EQ(r.start_replace_Text(book, 1, u"a\r\n{{判定}}\r\nb"_s), k.ownLine) << k.type.toStdString();
        const KeywordEntry& entry = lm_merge::keywordTable().at(0);
        EXPECT_EQ(entry.Kind, k.tableKind);
        EXPECT_EQ(entry.Value, k.tableValue);
        EXPECT_FALSE(r.mergeFailed());
    }
    EXPECT_TRUE(messages.texts().isEmpty());
}

// A text file result naming the open book: not read (closing it again would drop the engine's locks on the
// book), so the keyword stays as for a file that cannot be read.
TEST_F(DefinitionFixture, ATextFileThatIsTheOpenBookIsNotRead) {
    const QString bookFile = dir.filePath(u"m.lmdb"_s);
    result(10, 0, 1, u"T"_s, bookFile);
    EXPECT_EQ(merge(1, u"[{{判定}}]"_s), u"[{{判定}}]"_s);
    EXPECT_TRUE(send.mergeFailed());
    // Locks on the book and its -shm file are still held after the merge, so the book was neither
    // opened again nor closed.
    EXPECT_GE(dbtesting::heldLocks(bookFile), 1);
    EXPECT_GE(dbtesting::heldLocks(bookFile + u"-shm"_s), 1);
}

// A text file result that is no regular file, or more than a mail can carry, is read at every merge: refused
// each time without waiting on it (a watchdog feeds a FIFO waited on), named with why; the keyword stays.
TEST_F(DefinitionFixture, ATextFileThatIsNoFileOrBeyondAMailIsRefusedNamingIt) {
    // One path of each unfit sort, the large one a byte past namedfile::kMailBytes, plus a folder
    // whose name looks like a text file.
    const files::testing::UnfitFiles unfit(dir.path(), namedfile::kMailBytes + 1);
    ASSERT_TRUE(unfit.made());
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"folder.txt"_s));
    QList<std::pair<QString, QString>> cases;  // the path, why it is refused
    const QStringList notRegular = unfit.notRegular() << dir.filePath(u"folder.txt"_s);
    for (const QString& path : notRegular) cases.append({path, u"通常のファイルではありません"_s});
    cases.append({unfit.large, u"18,000,000 バイトを超えています"_s});
    int node = 100;
    for (const auto& [path, why] : cases) {
        SCOPED_TRACE(path.toStdString());
        c.execute(u"DELETE FROM REPLACE_M"_s);
        ++node;
        c.execute(u"UPDATE REPLACE SET REPLACE_M_NO = ? WHERE REPLACE_NO = 1"_s, {node});
        result(node, 0, 1, u"T"_s, path);
        messages.clear();
        // If any merge waits on the FIFO, the watchdog ends the wait by feeding it, and fired()
        // then fails the test.
        const files::testing::FifoWatchdog watchdog({unfit.fifo});
        ReplaceText r;
        EXPECT_EQ(r.lm_merge_Text(book, 1, u"[{{判定}}]\r\n{{判定}}"_s), u"[{{判定}}]\r\n{{判定}}"_s);
        EXPECT_TRUE(r.mergeFailed());
        EXPECT_EQ(preview(1, u"{{判定}}"_s), u"{{判定}}"_s);
        EXPECT_FALSE(watchdog.fired()) << "the merge waited on the FIFO";
        const QString shown = u"このファイル%1を読み込めませんでした（%2）"_s.arg(path, why);
        EXPECT_EQ(messages.texts(), (QStringList{shown, shown, shown}));  // each line of the merge, then the preview
    }
}

// Three places on two lines; the preview shows its own single message as well.
TEST_F(DefinitionFixture, AMissingTextFileIsShownAndKeepsTheKeyword) {
    const QString path = dir.filePath(u"none.txt"_s);
    result(10, 0, 1, u"T"_s, path);
    EXPECT_EQ(merge(1, u"{{判定}} {{判定}}\r\n{{判定}}"_s), u"{{判定}} {{判定}}\r\n{{判定}}"_s);
    EXPECT_TRUE(send.mergeFailed());
    ASSERT_EQ(messages.shown().size(), 2);  // once per line that holds it
    EXPECT_EQ(messages.shown()[0].text, u"このファイル"_s + path + u"見つかりませんでした"_s);
    EXPECT_EQ(messages.shown()[0].icon, forms::Icon::Exclamation);
    messages.clear();
    EXPECT_EQ(preview(1, u"{{判定}}"_s), u"{{判定}}"_s);
    EXPECT_EQ(messages.texts().size(), 1);
}

// The value in NAME1 cannot be read as a number, so the row errors and the branch fails; the
// otherwise result 外れ is merged. The preview fails the same way but shows no message.
TEST_F(DefinitionFixture, AnUnreadableConditionFailsTheBranchWithAMessageOnlyInTheSend) {
    decide(u"NAME1"_s);
    cond(1, 1, u"N"_s, {{u"N_F_METHOD"_s, u"1"_s}, {u"N_F_VAL"_s, 1.0}});
    EXPECT_EQ(merge(1, u"{{判定}}"_s), u"外れ"_s);
    EXPECT_TRUE(send.mergeFailed());
    EXPECT_EQ(messages.texts(), QStringList{u"ReplaceCon table Error...."_s});
    messages.clear();
    Email_preview p;
    EXPECT_EQ(p.lm_merge_Text(book, 1, u"{{判定}}"_s), u"外れ"_s);
    EXPECT_TRUE(p.mergeFailed());
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(DefinitionFixture, AFailingNodeStatementIsShownAndKeepsTheKeyword) {
    decide(u"NAME1"_s);
    // Without the node table the definition cannot be walked, yet field keywords such as 姓 still
    // merge; only 判定 stays.
    c.execute(u"DROP TABLE REPLACE_M"_s);
    EXPECT_EQ(merge(1, u"{{姓}} {{判定}}"_s), u"山田 {{判定}}"_s);
    EXPECT_TRUE(send.mergeFailed());
    EXPECT_EQ(messages.texts(), QStringList{u"ReplaceM table Error...."_s});
}

TEST_F(DefinitionFixture, ThePreviewShowsWhatTheSendMergesBarNumericConditions) {
    decide(u"NAME1"_s);
    cond(1, 1, u"S"_s, {{u"S_METHOD"_s, u"2"_s}, {u"S_VAL"_s, u"山"_s}});
    // Definition 2 tests AGE above 2.4. For address 3 (age 2.5) the send compares 2 > 2 and takes
    // 下, while the preview compares 2.5 > 2.4 and takes 上.
    definition(2, u"年代"_s, 20);
    fieldTest(20, 0, 2, u"AGE"_s);
    branch(21, 20, 2, 2);
    cond(2, 1, u"N"_s, {{u"N_F_METHOD"_s, u"2"_s}, {u"N_F_VAL"_s, 2.4}});
    result(22, 21, 2, u"S"_s, u"上"_s);
    otherwise(23, 20, 2);
    result(24, 23, 2, u"S"_s, u"下"_s);
    const QString content =
        u"{{姓}} {{名}}様\r\n{{判定}}\r\n　{{備考}}　\r\n{{誕生日}} {{年齢}} {{DM}} {{不明}}\r\n{{メール}}\r\n"_s;
    // Without 年代 every address merges alike in both; with it, only address 3 parts.
    for (int address : {1, 2, 3, 4}) {
        EXPECT_EQ(preview(address, content), merge(address, content)) << address;
        const QString withNumber = content + u"{{年代}}"_s;
        if (address == 3)  // 2.5 > 2.4 as a decimal, 2 > 2 as a whole number
            EXPECT_NE(preview(address, withNumber), merge(address, withNumber));
        else
            EXPECT_EQ(preview(address, withNumber), merge(address, withNumber)) << address;
    }
}

}  // namespace
