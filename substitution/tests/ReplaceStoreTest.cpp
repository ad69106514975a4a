/*
 * Tests of ReplaceStore over a new book database in a temporary folder. They cover creating
 * folders and definitions, numbering from the SEQNO counters, deleting subtrees (including
 * rollback and parent loops), child ordering, the mayAdd rules on the node tree, condition-set
 * reads and copying. Most tests first write rows raw through ReplaceRows, then call the store,
 * then read the result back as ReplaceRows text or counter values.
 */
#include "addressbook/testing/BookFixture.h"
#include "substitution/ReplaceCodes.h"
#include "substitution/ReplaceStore.h"
#include "substitution/testing/ReplaceRows.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A book with the sample fields; its substitution tables written raw where a test needs rows.
class ReplaceStoreTest : public ::testing::Test {
  protected:
    // The book file r.lmdb is created inside dir, and the fixture's default connection is replaced
    // by one opened on it.
    void SetUp() override { c = db::Connection(testing_books::makeBook(dir, u"r.lmdb"_s)); }

    // Declared before c so it is destroyed after it, and the database closes before its folder is
    // removed.
    QTemporaryDir dir;
    db::Connection c;
    ReplaceStore store{c};
    // ReplaceRows keeps c by reference, so it works on the connection SetUp assigns after
    // construction.
    ReplaceRows tables{c};
};

// Folder numbers come from the REPLACE counter only; a folder reserves no top node (the "/0" in
// the text) and leaves its comment Null.
TEST_F(ReplaceStoreTest, FoldersAreNumberedFromTheCounterAndRenamed) {
    EXPECT_EQ(store.createFolder(0, u"案内"_s), 1);
    EXPECT_EQ(store.createFolder(1, u"A'B"_s), 2);
    // Each row reads as "no<parent:kind title/top"; "A'B" comes back with its quote intact.
    EXPECT_EQ(tables.rows(), u"1<0:F 案内/0 2<1:F A'B/0"_s);
    EXPECT_EQ(tables.counter(u"REPLACE"_s), 2);
    EXPECT_EQ(tables.counter(u"REPLACE_M"_s), 0);
    EXPECT_TRUE(c.scalar(u"SELECT COMMENT FROM REPLACE WHERE REPLACE_NO = 1"_s).isNull());

    store.renameFolder(2, u"春"_s);
    EXPECT_EQ(tables.rows(), u"1<0:F 案内/0 2<1:F 春/0"_s);
    const std::optional<ReplaceEntry> e = store.entry(2);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind, replacecodes::kFolder);
    EXPECT_EQ(e->caption(), u"春"_s);
    // An unknown number gives an empty optional.
    EXPECT_FALSE(store.entry(3));
}

// Row 4 raised the REPLACE counter to 4, so new definitions get 5 and 6. Each reserves a top node
// from the REPLACE_M counter (1, 2), and its title is stored as a single space (the two spaces
// after "C").
TEST_F(ReplaceStoreTest, TwoDefinitionsCreatedInARowReserveDistinctTopNodes) {
    tables.addRow(4, 0, u"F"_s, u"F"_s);
    const ReplaceStore::NewDefinition a = store.createDefinition(4);
    const ReplaceStore::NewDefinition b = store.createDefinition(0);
    EXPECT_EQ(a.replaceNo, 5);
    EXPECT_EQ(b.replaceNo, 6);
    EXPECT_EQ(a.topNodeNo, 1);
    EXPECT_EQ(b.topNodeNo, 2);
    EXPECT_EQ(tables.rows(), u"4<0:F F/0 5<4:C  /1 6<0:C  /2"_s);
    EXPECT_EQ(tables.counter(u"REPLACE"_s), 6);
    EXPECT_EQ(tables.counter(u"REPLACE_M"_s), 2);

    // Each top node takes its own reserved number; later nodes come after both.
    EXPECT_EQ(store.takeNodeNo(b.topNodeNo, 0), 2);
    EXPECT_EQ(store.takeNodeNo(a.topNodeNo, 0), 1);
    EXPECT_EQ(store.takeNodeNo(a.topNodeNo, 1), 3);
    // Only the third call raised the counter: a call whose second argument is 0 hands back the
    // reserved top number without counting again.
    EXPECT_EQ(tables.counter(u"REPLACE_M"_s), 3);
}

// addRow raises only the REPLACE counter, so REPLACE_M stays at 0 while row 1 points at node 7.
TEST_F(ReplaceStoreTest, ATopNodeNumberNotYetCountedRaisesTheCounter) {
    tables.addRow(1, 0, u"C"_s, u"K"_s, 7);  // reserved by an older program, the counter left at 0
    EXPECT_EQ(store.takeNodeNo(7, 0), 7);
    // Taking 7 lifts the counter to 7, so the next fresh number is 8 and cannot collide with it.
    EXPECT_EQ(tables.counter(u"REPLACE_M"_s), 7);
    EXPECT_EQ(store.takeNodeNo(7, 7), 8);
}

// An empty remark is stored as a single space, and saving keeps the top node that was reserved
// when the definition was created.
TEST_F(ReplaceStoreTest, SavingADefinitionStoresTitleAndRemark) {
    const ReplaceStore::NewDefinition d = store.createDefinition(0);
    store.saveDefinition(d.replaceNo, u"TITLE"_s, QString());
    std::optional<ReplaceEntry> e = store.entry(d.replaceNo);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->title, u"TITLE"_s);
    EXPECT_EQ(e->comment, u" "_s);
    store.saveDefinition(d.replaceNo, u"it's"_s, u"備考"_s);
    e = store.entry(d.replaceNo);
    EXPECT_EQ(e->title, u"it's"_s);
    EXPECT_EQ(e->comment, u"備考"_s);
    EXPECT_EQ(e->topNodeNo, d.topNodeNo);
}

// The tree is 1 > 2 > 3 and 1 > 4, with 5 standing apart at the top. Only 3 and 5 have node and
// condition rows.
TEST_F(ReplaceStoreTest, DeletingAFolderTakesEverythingBelowIt) {
    tables.addRow(1, 0, u"F"_s, u"top"_s);
    tables.addRow(2, 1, u"F"_s, u"inner"_s);
    tables.addRow(3, 2, u"C"_s, u"K1"_s, 10);
    tables.addRow(4, 1, u"C"_s, u"K2"_s, 20);
    tables.addRow(5, 0, u"C"_s, u"K3"_s, 30);
    tables.addNode(10, 0, u"F"_s, 3);
    tables.addNode(11, 10, u"C"_s, 3, u"0"_s);
    tables.addCond(1, 1, 3);
    tables.addCond(1, 2, 3);
    tables.addNode(20, 0, u"R"_s, 4, {}, u"S"_s);
    tables.addNode(30, 0, u"R"_s, 5, {}, u"S"_s);
    tables.addCond(2, 1, 5);

    // The result is the number of REPLACE rows removed: 1, 2, 3 and 4.
    EXPECT_EQ(store.deleteTree(1), 4);
    EXPECT_EQ(tables.rows(), u"5<0:C K3/30"_s);
    for (const int no : {1, 2, 3, 4}) {
        EXPECT_EQ(tables.count(u"REPLACE_M"_s, no), 0) << no;
        EXPECT_EQ(tables.count(u"REPLACE_COND"_s, no), 0) << no;
    }
    EXPECT_EQ(tables.count(u"REPLACE_M"_s, 5), 1);
    EXPECT_EQ(tables.count(u"REPLACE_COND"_s, 5), 1);
    EXPECT_EQ(tables.counter(u"REPLACE"_s), 5);  // numbers are never given twice

    // A lone definition counts as one row, and its nodes go with it.
    EXPECT_EQ(store.deleteTree(5), 1);
    EXPECT_EQ(tables.rows(), QString());
    EXPECT_EQ(tables.count(u"REPLACE_M"_s, 5), 0);
}

// Definition 3's condition row is deleted last in the tree, so the trigger aborts after other rows
// have already gone. All of them must come back.
TEST_F(ReplaceStoreTest, AFailingDeleteLeavesEveryRow) {
    tables.addRow(1, 0, u"F"_s, u"top"_s);
    tables.addRow(2, 1, u"C"_s, u"K1"_s, 10);
    tables.addRow(3, 1, u"C"_s, u"K2"_s, 20);
    tables.addNode(10, 0, u"R"_s, 2, {}, u"S"_s);
    tables.addNode(20, 0, u"F"_s, 3);
    tables.addCond(1, 1, 3);
    // A trigger stands for any failure half-way down the tree.
    c.execute(
        u"CREATE TRIGGER refuse BEFORE DELETE ON REPLACE_COND WHEN OLD.REPLACE_NO = 3 "
        u"BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    EXPECT_THROW(store.deleteTree(1), db::Error);
    EXPECT_EQ(tables.rows(), u"1<0:F top/0 2<1:C K1/10 3<1:C K2/20"_s);
    EXPECT_EQ(tables.count(u"REPLACE_M"_s, 2), 1);
    EXPECT_EQ(tables.count(u"REPLACE_M"_s, 3), 1);
    EXPECT_EQ(tables.count(u"REPLACE_COND"_s, 3), 1);
    // The failed delete must not leave a transaction open on the connection.
    EXPECT_EQ(c.transactionLevel(), 0);
}

// Rows 1 and 2 name each other as parent, so the walk must stop at rows it has already visited
// instead of looping.
TEST_F(ReplaceStoreTest, ALoopOfParentsIsDeletedOnce) {
    tables.addRow(1, 2, u"F"_s, u"a"_s);
    tables.addRow(2, 1, u"F"_s, u"b"_s);
    EXPECT_EQ(store.deleteTree(1), 2);
    EXPECT_EQ(tables.rows(), QString());
}

// Rows and nodes are inserted out of order so the checks below test sorting rather than insertion
// order.
TEST_F(ReplaceStoreTest, ChildrenComeInNumberOrderWithTheirResultTypes) {
    tables.addRow(3, 0, u"C"_s, u"K"_s, 10);
    tables.addRow(1, 0, u"F"_s, u"F"_s);
    tables.addRow(2, 1, u"C"_s, u"L"_s, 20);
    tables.addNode(10, 0, u"F"_s, 3);
    tables.addNode(12, 10, u"C"_s, 3, u"1"_s);
    tables.addNode(11, 10, u"C"_s, 3, u"0"_s);
    tables.addNode(13, 11, u"R"_s, 3, {}, u"I"_s);
    tables.addNode(14, 12, u"R"_s, 3, {}, u"S"_s);

    const QList<ReplaceEntry> top = store.children(0);
    ASSERT_EQ(top.size(), 2);
    EXPECT_EQ(top[0].replaceNo, 1);
    EXPECT_EQ(top[1].replaceNo, 3);
    EXPECT_EQ(top[1].topNodeNo, 10);
    EXPECT_EQ(store.children(1).size(), 1);

    // Sorted before comparing because only the set of types is checked. Definition 2 has no nodes,
    // so it has no types.
    QStringList types = store.resultTypes(3);
    types.sort();
    EXPECT_EQ(types, (QStringList{u"I"_s, u"S"_s}));
    EXPECT_TRUE(store.resultTypes(2).isEmpty());

    // The otherwise branch (12) comes after the ordinary one (11), though numbered above it.
    QList<int> order;
    // Nodes 11 and 12 differ in branch kind, "0" versus "1".
    for (const ReplaceNode& n : store.childNodes(10)) order << n.nodeNo;
    EXPECT_EQ(order, (QList<int>{11, 12}));
    order.clear();
    // All of a definition's nodes come back in plain number order.
    for (const ReplaceNode& n : store.nodes(3)) order << n.nodeNo;
    EXPECT_EQ(order, (QList<int>{10, 11, 12, 13, 14}));
    const std::optional<ReplaceNode> result = store.node(13);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->useType, replacecodes::kResult);
    EXPECT_EQ(result->resultType, replacecodes::kImageFile);
    EXPECT_EQ(result->parentNodeNo, 11);
    // Node 13 was written with no REPLACE_COND_NO, and that reads as 0.
    EXPECT_EQ(result->condSetNo, 0);
}

// Definition 1 is checked before and after its nodes exist. Definition 2 only serves as a stranger
// to node 12.
TEST_F(ReplaceStoreTest, TheTreeShapeDecidesWhatMayBeAdded) {
    tables.addRow(1, 0, u"C"_s, u"K"_s, 10);
    tables.addRow(2, 0, u"C"_s, u"L"_s, 20);
    const auto may = [&](int def, int parent, const char16_t* type) {
        return store.mayAdd(def, parent, QString::fromUtf16(type));
    };
    // An empty definition takes a field test or a result value, never a branch.
    EXPECT_TRUE(may(1, 0, u"F"));
    EXPECT_TRUE(may(1, 0, u"R"));
    EXPECT_FALSE(may(1, 0, u"C"));

    tables.addNode(10, 0, u"F"_s, 1);
    tables.addNode(11, 10, u"C"_s, 1, u"0"_s);
    tables.addNode(12, 10, u"C"_s, 1, u"1"_s);
    tables.addNode(13, 11, u"R"_s, 1, {}, u"S"_s);
    const struct {
        int parent;
        const char16_t* type;
        bool allowed;
    } cases[] = {
        {0, u"F", false},  {0, u"R", false},                      // the definition holds its one top node
        {10, u"C", true},  {10, u"F", false}, {10, u"R", false},  // only branches under a field test
        {11, u"R", false}, {11, u"F", false},                     // this branch has its node already
        {12, u"R", true},  {12, u"F", true},  {12, u"C", false},  // the otherwise branch is empty
        {13, u"R", false}, {13, u"C", false},                     // nothing under a result value
        {99, u"R", false},                                        // no such node
    };
    for (const auto& k : cases) EXPECT_EQ(may(1, k.parent, k.type), k.allowed) << k.parent;
    // Node 12 exists but belongs to definition 1.
    EXPECT_FALSE(may(2, 12, u"R"));  // another definition's node
}

// takeCondSetNo draws from the REPLACE_COND counter. nextSno gives one above the highest SNO among
// rows of that set and definition, or 1 if there are none. For example, set 1 of definition 5
// holds SNOs 1 and 3, so the next is 4.
TEST_F(ReplaceStoreTest, ConditionSetsAndRowsAreNumbered) {
    EXPECT_EQ(store.takeCondSetNo(), 1);
    EXPECT_EQ(store.takeCondSetNo(), 2);
    EXPECT_EQ(tables.counter(u"REPLACE_COND"_s), 2);
    EXPECT_EQ(store.nextSno(1, 5), 1);
    // addCond does not raise the counter, so these rows leave it at 2.
    tables.addCond(1, 1, 5);
    tables.addCond(1, 3, 5);
    tables.addCond(1, 9, 6);
    EXPECT_EQ(store.nextSno(1, 5), 4);
    EXPECT_EQ(store.nextSno(1, 6), 10);
}

// Titles are checked against definitions of kind C, excluding the number passed as the second
// argument. Folders and field names are checked separately.
TEST_F(ReplaceStoreTest, KeywordsAreComparedWithFieldNamesAndOtherDefinitions) {
    tables.addRow(1, 0, u"C"_s, u"it's"_s, 10);
    tables.addRow(2, 0, u"F"_s, u"folder"_s);
    EXPECT_TRUE(store.isFieldName(u"姓"_s));
    EXPECT_FALSE(store.isFieldName(u"it's"_s));
    EXPECT_TRUE(store.titleTaken(u"it's"_s, 0));
    EXPECT_TRUE(store.titleTaken(u"IT'S"_s, 0));     // as the database compares text
    EXPECT_FALSE(store.titleTaken(u"it's"_s, 1));    // itself
    EXPECT_FALSE(store.titleTaken(u"folder"_s, 0));  // folders' names are free
}

// Set 8 shares definition 3 with set 7 and must not leak into it. Row 2 is rewritten to a number
// condition with its text columns Null.
TEST_F(ReplaceStoreTest, AConditionSetReadsItsRowsWithNullsKept) {
    tables.addCond(7, 1, 3);
    tables.addCond(7, 2, 3);
    tables.addCond(8, 1, 3);
    c.execute(u"UPDATE REPLACE_COND SET USE_TYPE = 'N', S_METHOD = NULL, S_VAL = NULL, N_F_METHOD = '2', "
              u"N_F_VAL = 2.5, B_VAL = FALSE WHERE REPLACE_COND_NO = 7 AND SNO = 2"_s);
    const QList<ReplaceCond> rows = store.condSet(7);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].useType, u"S"_s);
    EXPECT_EQ(rows[0].textMethod, u"1"_s);
    EXPECT_EQ(rows[0].textValue, u"x"_s);
    EXPECT_TRUE(rows[0].lower.isNull());
    EXPECT_TRUE(rows[0].yesNo.isNull());
    EXPECT_EQ(rows[1].sno, 2);
    EXPECT_EQ(rows[1].textMethod, u""_s);
    // A Null S_VAL stays a null QString rather than becoming empty.
    EXPECT_TRUE(rows[1].textValue.isNull());
    EXPECT_EQ(rows[1].lowerMethod, u"2"_s);
    EXPECT_EQ(rows[1].lower.toDouble(), 2.5);
    // A FALSE B_VAL is kept apart from Null.
    EXPECT_EQ(rows[1].yesNo, QVariant(false));
    EXPECT_TRUE(store.condSet(9).isEmpty());
}

// Definition 1 has branch 11 using condition set 1, and the counter stands at 1. So the copy's set
// would be 2, and row (2, 1) already holds that number.
TEST_F(ReplaceStoreTest, ACopyThatFailsHalfWayLeavesNoRowAndNoCounterChange) {
    tables.addRow(1, 0, u"C"_s, u"K"_s, 10);
    tables.addNode(10, 0, u"F"_s, 1);
    tables.addNode(11, 10, u"C"_s, 1, u"0"_s);
    c.execute(u"UPDATE REPLACE_M SET REPLACE_COND_NO = 1 WHERE REPLACE_M_NO = 11"_s);
    tables.addCond(1, 1, 1);
    c.execute(u"UPDATE SEQNO SET REPLACE_COND = 1"_s);
    // A row in the way of the copy's condition set.
    tables.addCond(2, 1, 2);
    EXPECT_THROW(store.copyDefinition(1), db::Error);
    EXPECT_EQ(tables.rows(), u"1<0:C K/10"_s);
    EXPECT_EQ(tables.rowCount(u"REPLACE_M"_s), 2);
    EXPECT_EQ(tables.rowCount(u"REPLACE_COND"_s), 2);
    EXPECT_EQ(tables.counter(u"REPLACE"_s), 1);
    // 11 because addNode raised the counter as the nodes were written.
    EXPECT_EQ(tables.counter(u"REPLACE_M"_s), 11);
    EXPECT_EQ(tables.counter(u"REPLACE_COND"_s), 1);
}

// Definition 1 reserved node 4 but has no REPLACE_M rows, and the counter stands at 20.
TEST_F(ReplaceStoreTest, ACopyOfADefinitionWithoutNodesKeepsItsReservedNumberCounted) {
    tables.addRow(1, 0, u"C"_s, u"K"_s, 4);
    c.execute(u"UPDATE SEQNO SET REPLACE_M = 20"_s);
    const ReplaceStore::NewDefinition copy = store.copyDefinition(1);
    EXPECT_EQ(copy.replaceNo, 2);
    // The copy takes a fresh top number from the counter rather than reusing 4, and the counter
    // keeps it counted.
    EXPECT_EQ(copy.topNodeNo, 21);
    EXPECT_EQ(tables.rows(), u"1<0:C K/4 2<0:C K/21"_s);
    EXPECT_EQ(tables.counter(u"REPLACE_M"_s), 21);
}

}  // namespace
