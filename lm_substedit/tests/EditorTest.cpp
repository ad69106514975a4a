/*
 * Exercises the definition editor replace_create: loading a stored definition into its tree, the
 * buttons each node kind enables, adding field tests and branches, deleting with what goes along,
 * closing with title checks per mode, copying, and refusing to number without the SEQNO row. Tests
 * act through the fixture's click, press and chooseField helpers and then compare the tree's shape
 * string, the stored node rows, the REPLACE and REPLACE_COND tables and the SEQNO counters. Node
 * numbers come from the REPLACE_M counter and set numbers from the REPLACE_COND counter, except
 * that a top field test reuses the number stored with its definition.
 */
#include "lm_substedit/set_value.h"
#include "lm_substedit/tests/SubstEditorFixture.h"

#include <QLineEdit>

namespace {

// A definition "挨拶" (1) testing a text, a date, a number and a yes/no field, top node 10.
class SampleTest : public EditorTest {
  protected:
    // Builds thirteen nodes, 10 to 22, and six condition rows in sets 1 to 4: 姓 at the top with a
    // two-row text branch 11 and otherwise 19, a date test 12 under 11 whose branch 13 ends in the
    // value 14, an age test 16 under 12's otherwise 15, and a yes/no test 20 under 19.
    void SetUp() override {
        EditorTest::SetUp();
        tables.addRow(1, 0, u"C"_s, u"挨拶"_s, 10, u"備考"_s);
        field(10, 0, 1, u"NAME1"_s);
        branch(11, 10, 1, 1);
        cond(1, 1, 1, u"S"_s, u"東京"_s, u"1"_s);
        cond(1, 2, 1, u"S"_s, u"大阪"_s, u"3"_s);
        field(12, 11, 1, u"BIRTH"_s);
        branch(13, 12, 1, 2);
        cond(2, 1, 1, u"D"_s, u"2020/01/05"_s, u"1"_s);
        // Lower bound and method are left Null, so only the upper bound words the caption.
        cond(2, 2, 1, u"D"_s, {}, {}, u"2021/12/31"_s, u"2"_s);
        result(14, 13, 1, u"春"_s);
        otherwise(15, 12, 1);
        field(16, 15, 1, u"AGE"_s);
        branch(17, 16, 1, 3);
        cond(3, 1, 1, u"N"_s, 10, u"1"_s, 20.5, u"2"_s);
        otherwise(18, 16, 1);
        otherwise(19, 10, 1);
        field(20, 19, 1, u"DM"_s);
        branch(21, 20, 1, 4);
        cond(4, 1, 1, u"B"_s, false);
        otherwise(22, 20, 1);
    }
    // Shape syntax is key:caption with children in brackets separated by spaces; field tests show
    // the field's display name, and ordinary branches come before the otherwise branch.
    static inline const QString kShape =
        u"0:置換条件[10:姓[11:東京（部分一致）;大阪（完全一致）[12:誕生日[13:2020/01/05から;2021/12/31まで（含まない）"
        u"[14:春] 15:以外[16:年齢[17:10から20.5まで（含まない） 18:以外]]]] 19:以外[20:DM[21:いいえ 22:以外]]]]"_s;
};

TEST_F(SampleTest, AStoredDefinitionShowsItsTreeWithCaptionsAndPictures) {
    withStored(1, [&](replace_create& e) {
        EXPECT_EQ(e.windowTitle(), u"置換の設定"_s);
        EXPECT_EQ(e.up_replace_no, 1);
        EXPECT_EQ(e.titleEdit->text(), u"挨拶"_s);
        EXPECT_EQ(e.commentEdit->text(), u"備考"_s);
        EXPECT_EQ(shape(e), kShape);
        const struct {
            const char16_t* key;
            const char16_t* image;
        } images[] = {{u"0", u"root"}, {u"10", u"close"}, {u"11", u"cond"}, {u"15", u"cond"}, {u"14", u"val"}};
        for (const auto& i : images)
            EXPECT_EQ(tree::TreeView::image(e.definitionTree->node(QString::fromUtf16(i.key))),
                      QString::fromUtf16(i.image));
        EXPECT_EQ(e.definitionTree->node(u"0"_s)->foreground(0).color(), QColor(200, 160, 50));
        EXPECT_EQ(e.definitionTree->node(u"21"_s)->foreground(0).color(), QColor(0, 0, 255));
        // The root is selected on opening, which gives the 00001 button pattern.
        EXPECT_EQ(e.list.selectedKey, u"0"_s);
        EXPECT_EQ(enabled(e), u"00001"_s);
    });
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(SampleTest, TheButtonsFollowTheKindOfTheNodeClicked) {
    result(30, 18, 1, u"他"_s);
    withStored(1, [&](replace_create& e) {
        const struct {
            const char16_t* key;
            const char16_t* buttons;
        } clicks[] = {
            {u"0", u"00001"},   // the root over its node
            {u"10", u"01011"},  // field test
            {u"17", u"11111"},  // ordinary branch without child
            {u"11", u"01011"},  // ordinary branch with its child
            {u"22", u"10111"},  // otherwise branch without child
            {u"15", u"00011"},  // otherwise branch with its child
            {u"14", u"00111"},  // result value
        };
        // Each click selects the node and sets the five button states in the order enabled()
        // reports them.
        for (const auto& k : clicks) {
            click(e, QString::fromUtf16(k.key));
            EXPECT_EQ(e.list.selectedKey, QString::fromUtf16(k.key));
            EXPECT_EQ(enabled(e), QString::fromUtf16(k.buttons)) << QString::fromUtf16(k.key).toStdString();
        }
    });
}

TEST_F(EditorTest, ANewDefinitionStartsAtItsRootAndTakesItsTopFieldTest) {
    // List key 0 and mode add open the editor on a new definition, numbered 1 here, with only the
    // root.
    withEditor(u"0"_s, u"add"_s, [&](replace_create& e) {
        EXPECT_EQ(e.up_replace_no, 1);
        EXPECT_EQ(shape(e), u"0:置換条件"_s);
        EXPECT_TRUE(e.titleEdit->text().isEmpty());
        EXPECT_EQ(enabled(e), u"00101"_s);
        click(e, u"0"_s);
        EXPECT_EQ(enabled(e), u"10101"_s);
        QStringList choices;
        // Presets the field dialog to answer 誕生日 and collects the field names it offered.
        chooseField(u"誕生日"_s, true, &choices);
        press(e, u"addr_set"_s);
        EXPECT_EQ(choices, (QStringList{u"姓"_s, u"名"_s, u"メール"_s, u"誕生日"_s, u"年齢"_s, u"DM"_s, u"備考"_s}));
        // The top field test takes node number 1, and the REPLACE_M counter ends at 1.
        EXPECT_EQ(shape(e), u"0:置換条件[1:誕生日]"_s);
        // f_attr follows the chosen field's type, D for the date field.
        EXPECT_EQ(e.f_attr, u"D"_s);
        EXPECT_EQ(enabled(e), u"00001"_s);
        e.titleEdit->setText(u"誕生"_s);
        press(e, u"exit"_s);
        EXPECT_FALSE(e.isVisible());
    });
    EXPECT_EQ(nodeRows(1), u"1<0:FBIRTH/"_s);
    EXPECT_EQ(tables.rows(), u"1<0:C 誕生/1"_s);
    EXPECT_EQ(tables.counter(u"REPLACE_M"_s), 1);
    // An empty comment is stored as a single space.
    EXPECT_EQ(c.scalar(u"SELECT COMMENT FROM REPLACE"_s).toString(), u" "_s);
}

TEST_F(SampleTest, FieldTestsUnderBranchesCountOnAndATopNodeTakesItsReservedNumber) {
    // The next node number handed out is 41.
    c.execute(u"UPDATE SEQNO SET REPLACE_M = 40"_s);
    withStored(1, [&](replace_create& e) {
        click(e, u"22"_s);
        chooseField(u"名"_s);
        press(e, u"addr_set"_s);
        EXPECT_EQ(tree::TreeView::text(e.definitionTree->node(u"41"_s)), u"名"_s);
        // Under a branch, a field test takes the next counter number.
        EXPECT_EQ(tree::TreeView::parentNode(e.definitionTree->node(u"41"_s)), e.definitionTree->node(u"22"_s));
        // The top field test goes; the next one takes the definition's number again.
        click(e, u"10"_s);
        press(e, u"del_set"_s);
        EXPECT_EQ(shape(e), u"0:置換条件"_s);
        click(e, u"0"_s);
        chooseField(u"姓"_s);
        press(e, u"addr_set"_s);
        // Number 10, stored with the definition, is taken again, so the counter stays at 41.
        EXPECT_EQ(shape(e), u"0:置換条件[10:姓]"_s);
    });
    EXPECT_EQ(nodeRows(1), u"10<0:FNAME1/"_s);
    // Deleting the top field test took every condition row with it.
    EXPECT_EQ(tables.rowCount(u"REPLACE_COND"_s), 0);
    EXPECT_EQ(tables.counter(u"REPLACE_M"_s), 41);
}

TEST_F(EditorTest, TheFieldTestDialogRefusesNoChoiceAndCancelWritesNothing) {
    tables.addRow(1, 0, u"C"_s, u"K"_s, 5);
    withStored(1, [&](replace_create& e) {
        // Built directly on the editor to try OK with no field chosen.
        auto* dialog = new address_add(e);
        EXPECT_EQ(dialog->windowTitle(), u"ﾃﾞｰﾀﾍﾞｰｽ項目の設定"_s);
        EXPECT_EQ(dialog->fieldCombo->currentText(), QString());
        dialog->okButton->click();
        EXPECT_EQ(messages.texts(), QStringList{u"アドレス項目を選択してください。"_s});
        delete dialog;
        click(e, u"0"_s);
        // With false, the field dialog gives no choice and addr_set adds nothing.
        chooseField(u"姓"_s, false);
        press(e, u"addr_set"_s);
        EXPECT_EQ(shape(e), u"0:置換条件"_s);
        EXPECT_EQ(enabled(e), u"00001"_s);
    });
    // Neither path wrote a node row.
    EXPECT_EQ(tables.rowCount(u"REPLACE_M"_s), 0);
}

TEST_F(SampleTest, ConditionCommandPreparesTheSetOfTheBranchOrOfANewOne) {
    // A new branch would get set number 9.
    c.execute(u"UPDATE SEQNO SET REPLACE_COND = 8"_s);
    withStored(1, [&](replace_create& e) {
        const struct {
            const char16_t* key;
            const char16_t* attr;
            const char16_t* name;
            int value, set, sno;
        } cases[] = {
            {u"11", u"T", u"姓", 1, 1, 3},     // a text branch: its own set, after its two rows
            {u"10", u"T", u"姓", 0, 9, 1},     // a new branch: the next set number, not yet taken
            {u"13", u"D", u"誕生日", 1, 2, 3},
            {u"16", u"N", u"年齢", 0, 9, 1},
            {u"20", u"B", u"DM", 0, 4, 2},     // yes/no: the set its branches share
            {u"21", u"B", u"DM", 1, 4, 2},
        };
        // cond_set fills what the condition dialog works from: field type and name, whether the
        // node is an existing branch, its set number and the row number a new row would take.
        for (const auto& k : cases) {
            click(e, QString::fromUtf16(k.key));
            press(e, u"cond_set"_s);
            const std::string at = QString::fromUtf16(k.key).toStdString();
            EXPECT_EQ(e.f_attr, QString::fromUtf16(k.attr)) << at;
            EXPECT_EQ(e.f_fieldname, QString::fromUtf16(k.name)) << at;
            EXPECT_EQ(e.f_cond_value, k.value) << at;
            EXPECT_EQ(e.f_replace_cond_no, k.set) << at;
            EXPECT_EQ(e.sno_current, k.sno) << at;
        }
    });
    // Preparing a new branch reads 9 without taking it, so the counter stays at 8.
    EXPECT_EQ(tables.counter(u"REPLACE_COND"_s), 8);
}

TEST_F(EditorTest, AYesNoTestFindsItsBranchSetWhateverTheNodeNumbers) {
    tables.addRow(1, 0, u"C"_s, u"K"_s, 10);
    field(10, 0, 1, u"DM"_s);
    otherwise(11, 10, 1);  // numbered before the ordinary branch
    branch(12, 10, 1, 6);
    cond(6, 1, 1, u"B"_s, true);
    withStored(1, [&](replace_create& e) {
        // The ordinary branch is shown before the otherwise branch even though its number is
        // higher.
        EXPECT_EQ(shape(e), u"0:置換条件[10:DM[12:はい 11:以外]]"_s);
        click(e, u"10"_s);
        press(e, u"cond_set"_s);
        EXPECT_EQ(e.f_replace_cond_no, 6);
        // The set is found through the ordinary branch 12, and the next row number after its one
        // row is 2.
        EXPECT_EQ(e.sno_current, 2);
    });
}

TEST_F(SampleTest, TheOtherwiseBranchIsAddedUnderTheFieldTest) {
    field(30, 14, 1, u"NAME2"_s);  // a field test without branches yet
    // Removing value 14 and hanging field test 30 under branch 13 leaves a field test with no
    // branches.
    c.execute(u"DELETE FROM REPLACE_M WHERE REPLACE_M_NO = 14"_s);
    c.execute(u"UPDATE REPLACE_M SET P_REPLACE_M_NO = 13 WHERE REPLACE_M_NO = 30"_s);
    withStored(1, [&](replace_create& e) {
        click(e, u"30"_s);
        // The otherwise branch takes the next node number, 31, and is written as C1 under 30.
        e.addOtherwiseBranch();
        EXPECT_EQ(tree::TreeView::text(e.list.addedNode), u"以外"_s);
        EXPECT_EQ(tree::TreeView::key(e.list.addedNode), u"31"_s);
        EXPECT_EQ(tree::TreeView::parentNode(e.list.addedNode), e.definitionTree->node(u"30"_s));
    });
    EXPECT_TRUE(nodeRows(1).endsWith(u"30<13:FNAME2/ 31<30:C1/"_s)) << nodeRows(1).toStdString();
    EXPECT_EQ(tables.counter(u"REPLACE_M"_s), 31);
}

TEST_F(SampleTest, DeletingTheOnlyOrdinaryBranchTakesTheOtherwiseBranchAndEveryRowBelow) {
    withStored(1, [&](replace_create& e) {
        click(e, u"11"_s);
        // The confirmation is answered Cancel once, so the first delete changes nothing.
        messages.answer(forms::Answer::Cancel);
        press(e, u"del_set"_s);
        EXPECT_EQ(shape(e), kShape);
        click(e, u"11"_s);
        press(e, u"del_set"_s);
        // With no ordinary branch left, the otherwise branch 19 goes too, along with every node
        // and condition row below both.
        EXPECT_EQ(shape(e), u"0:置換条件[10:姓]"_s);
        EXPECT_EQ(enabled(e), u"00001"_s);
    });
    EXPECT_EQ(messages.texts(), (QStringList{u"削除してもよろしいですか"_s, u"削除してもよろしいですか"_s}));
    EXPECT_EQ(nodeRows(1), u"10<0:FNAME1/"_s);
    EXPECT_EQ(tables.rowCount(u"REPLACE_COND"_s), 0);
}

TEST_F(SampleTest, DeletingOneOfThreeBranchesLeavesTheOtherwiseBranch) {
    // A third branch under 姓, with a prefix-match row in set 7.
    branch(40, 10, 1, 7);
    cond(7, 1, 1, u"S"_s, u"京都"_s, u"2"_s);
    withStored(1, [&](replace_create& e) {
        EXPECT_TRUE(shape(e).contains(u"40:京都（先頭一致） 19:以外"_s)) << shape(e).toStdString();
        click(e, u"40"_s);
        press(e, u"del_set"_s);
        EXPECT_EQ(shape(e), kShape);
    });
    // Back to the sample's six condition rows and thirteen nodes: set 7's row and node 40 are
    // gone, and nothing else.
    EXPECT_EQ(tables.rowCount(u"REPLACE_COND"_s), 6);
    EXPECT_EQ(tables.rowCount(u"REPLACE_M"_s), 13);
}

TEST_F(SampleTest, TheOtherwiseBranchIsNeverDeleted) {
    withStored(1, [&](replace_create& e) {
        click(e, u"22"_s);
        press(e, u"del_set"_s);
        EXPECT_EQ(shape(e), kShape);
        EXPECT_EQ(enabled(e), u"00001"_s);
    });
    // The confirmation is asked before the refusal; the otherwise branch stays while branch 21
    // exists.
    EXPECT_EQ(messages.texts(),
              (QStringList{u"削除してもよろしいですか"_s, u"条件あるときは以外条件が削除出来ません"_s}));
    EXPECT_EQ(tables.rowCount(u"REPLACE_M"_s), 13);
}

TEST_F(SampleTest, DeletingAFieldTestTakesItsBranchesAndTheirConditionRows) {
    withStored(1, [&](replace_create& e) {
        click(e, u"20"_s);
        press(e, u"del_set"_s);
        // Field test 20 goes with branches 21 and 22, leaving 19 without a child.
        EXPECT_TRUE(shape(e).endsWith(u"19:以外]]"_s)) << shape(e).toStdString();
        click(e, u"14"_s);
        press(e, u"del_set"_s);
    });
    // The value 14 is gone as well; every other node row stays.
    EXPECT_EQ(nodeRows(1), u"10<0:FNAME1/ 11<10:C0/1 12<11:FBIRTH/ 13<12:C0/2 15<12:C1/ 16<15:FAGE/ "
                           u"17<16:C0/3 18<16:C1/ 19<10:C1/"_s);
    EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM REPLACE_COND WHERE REPLACE_COND_NO = 4"_s).toInt(), 0);
    // Only set 4's single row went, leaving five.
    EXPECT_EQ(tables.rowCount(u"REPLACE_COND"_s), 5);
}

// The title checks on closing, per mode.
struct ExitCase {
    const char16_t* mode;  // the list's button: add, update, copy
    QString title;
    QString comment;
    const char16_t* message;  // "" when saved
};

class ExitTest : public EditorTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitTest, TitleChecks) {
    const ExitCase& k = GetParam();
    // Stored titles for the checks to meet: 既存 as definition 1 and O'Neil as definition 2.
    tables.addRow(1, 0, u"C"_s, u"既存"_s, 10);
    tables.addRow(2, 0, u"C"_s, u"O'Neil"_s, 11);
    result(10, 0, 1, u"値"_s);
    const QString mode = QString::fromUtf16(k.mode);
    int edited = 0;
    QString before;
    // Add opens on list key 0; update and copy open on definition 1.
    withEditor(mode == u"add"_s ? u"0"_s : u"1"_s, mode, [&](replace_create& e) {
        edited = e.up_replace_no;
        // The title stored before closing, which a refused close must leave unchanged.
        before = e.list.store.entry(edited)->title;
        e.titleEdit->setText(k.title);
        e.commentEdit->setText(k.comment);
        press(e, u"exit"_s);
        // A refusal keeps the editor open; a save closes it.
        EXPECT_EQ(e.isVisible(), !QString::fromUtf16(k.message).isEmpty());
    });
    const QString message = QString::fromUtf16(k.message);
    EXPECT_EQ(messages.texts(), message.isEmpty() ? QStringList{} : QStringList{message});
    const std::optional<ReplaceEntry> row = ReplaceStore(c).entry(edited);
    // A row for the edited number exists in every mode, add included.
    ASSERT_TRUE(row);
    if (message.isEmpty()) {
        EXPECT_EQ(row->title, k.title);
        EXPECT_EQ(row->comment, k.comment.isEmpty() ? u" "_s : k.comment);
    } else {
        EXPECT_EQ(row->title, before);
    }
}

// A title of exactly 100 characters, which the second case expects to be saved.
const QString k100(100, u'字');

// The character repeated 100 times lies outside the Basic Multilingual Plane, so that QString is
// 200 UTF-16 units long yet is still accepted; update may take another definition's title, add and
// copy refuse one already used regardless of case, and every mode refuses a field's name.
INSTANTIATE_TEST_SUITE_P(
    Modes, ExitTest,
    ::testing::Values(
        ExitCase{u"update", u""_s, u""_s, u"タイトルを入力してください。"},
        ExitCase{u"update", k100, u"it's"_s, u""},
        // The box takes no more than the 100 characters of REPLACE.TITLE, counted as the table counts them.
        ExitCase{u"update", u"\U00020BB7"_s.repeated(100), u""_s, u""},
        ExitCase{u"update", u"姓"_s, u""_s, u"アドレス帳と同じ名称は設定できません。"},
        ExitCase{u"add", u"姓"_s, u""_s, u"アドレス帳と同じ名称は設定できません。"},
        ExitCase{u"copy", u"姓"_s, u""_s, u"アドレス帳と同じ名称は設定できません。"},
        ExitCase{u"update", u"O'Neil"_s, u""_s, u""},  // a stored definition keeps its title unchecked
        ExitCase{u"add", u"o'neil"_s, u""_s, u"そのタイトルはすでに使用されています。"},
        ExitCase{u"copy", u"既存"_s, u""_s, u"そのタイトルはすでに使用されています。"},
        ExitCase{u"add", u" "_s, u""_s, u"そのタイトルはすでに使用されています。"},
        ExitCase{u"add", u"Mc'Coy"_s, u"a 'quoted' remark"_s, u""},
        ExitCase{u"copy", u"別名"_s, u""_s, u""}));

TEST_F(EditorTest, AnEmptyTitleGivesUpADefinitionWithoutNodes) {
    withEditor(u"0"_s, u"add"_s, [&](replace_create& e) {
        press(e, u"exit"_s);
        EXPECT_FALSE(e.isVisible());
    });
    EXPECT_TRUE(messages.texts().isEmpty());
    // The definition row made on opening is removed, so no definition is left.
    EXPECT_EQ(tables.rows(), QString());
}

TEST_F(EditorTest, TheCloseBoxSavesNothing) {
    withEditor(u"0"_s, u"add"_s, [&](replace_create& e) {
        e.titleEdit->setText(u"X"_s);
        e.reject();
    });
    // The row made on opening stays with its blank title; the typed X is not written.
    EXPECT_EQ(tables.rows(), u"1<0:C  /1"_s);
}

TEST_F(EditorTest, NamesWithQuotesAreFoundByEveryLookUp) {
    // Replaces the fixture's book with one whose two fields have quoted names, the second a yes/no
    // field.
    c.close();
    book = testing_books::makeBook(dir, u"q.lmdb"_s,
                                   {testing_books::textField(u"F1"_s, u"O'Brien"_s, 20),
                                    testing_books::typedField(u"F2"_s, u"it's"_s, u"YESNO"_s)});
    c = db::Connection(book);
    tables.addRow(1, 0, u"C"_s, u"K"_s, 10);
    withStored(1, [&](replace_create& e) {
        click(e, u"0"_s);
        chooseField(u"O'Brien"_s);
        press(e, u"addr_set"_s);
        EXPECT_EQ(shape(e), u"0:置換条件[10:O'Brien]"_s);
        click(e, u"10"_s);
        press(e, u"cond_set"_s);
        EXPECT_EQ(e.f_attr, u"T"_s);
        EXPECT_EQ(e.f_fieldname, u"O'Brien"_s);
        e.titleEdit->setText(u"it's"_s);
        press(e, u"exit"_s);
        // The title it's equals a field's name, so closing is refused and the editor stays open.
        EXPECT_TRUE(e.isVisible());
    });
    EXPECT_EQ(messages.texts(), QStringList{u"アドレス帳と同じ名称は設定できません。"_s});
    // The field test is stored under its field id, F1, not its display name.
    EXPECT_EQ(nodeRows(1), u"10<0:FF1/"_s);
}

TEST_F(EditorTest, AConditionRowOfNoKnownKindIsReportedAndTheTreeBuiltOn) {
    tables.addRow(1, 0, u"C"_s, u"K"_s, 10);
    field(10, 0, 1, u"NAME1"_s);
    branch(11, 10, 1, 1);
    cond(1, 1, 1, u"S"_s, u"a"_s, u"1"_s);
    // A row of use type X sits between two text rows; row 3's method 9 adds nothing to the
    // caption.
    cond(1, 2, 1, u"X"_s, {}, u"1"_s);
    cond(1, 3, 1, u"S"_s, u"c"_s, u"9"_s);
    otherwise(12, 10, 1);
    withStored(1, [&](replace_create& e) { EXPECT_EQ(shape(e), u"0:置換条件[10:姓[11:a（部分一致） 12:以外]]"_s); });
    // The unknown row is reported once and the tree still opens; only row 1 supplies the caption.
    EXPECT_EQ(messages.texts(), QStringList{u"Use_type:ERROR"_s});
}

TEST_F(SampleTest, ACopyEqualsItsSourceButForItsNumbers) {
    c.execute(u"UPDATE SEQNO SET REPLACE_M = 50, REPLACE_COND = 20"_s);
    withEditor(u"1"_s, u"copy"_s, [&](replace_create& e) {
        // The copy becomes definition 2, with its top field test at node 51, the next REPLACE_M
        // number.
        EXPECT_EQ(e.up_replace_no, 2);
        EXPECT_EQ(e.list.f_replace_no, 2);
        EXPECT_EQ(e.list.f_replace_m_no, 51);
        EXPECT_EQ(e.titleEdit->text(), u"挨拶"_s);
        QString copied = shape(e);
        // The copied nodes are numbered 51 to 63, each 41 above its source; mapping them back must
        // give the sample's shape.
        for (int n = 22; n >= 10; --n) copied.replace(QString::number(n + 41) + u':', QString::number(n) + u':');
        EXPECT_EQ(copied, kShape);
    });
    // Both definitions share the title 挨拶; the copy's top node is 51.
    EXPECT_EQ(tables.rows(), u"1<0:C 挨拶/10 2<0:C 挨拶/51"_s);
    EXPECT_EQ(tables.counter(u"REPLACE_M"_s), 63);
    EXPECT_EQ(tables.counter(u"REPLACE_COND"_s), 25);
    // The copy holds the sample's six condition rows.
    EXPECT_EQ(tables.count(u"REPLACE_COND"_s, 2), 6);
    // Null bounds and methods stay Null.
    EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM REPLACE_COND WHERE REPLACE_NO = 2 AND D_F_VAL IS NULL "
                       u"AND D_F_METHOD IS NULL AND REPLACE_COND_NO = 22"_s)
                  .toInt(),
              1);
}

// Without the SEQNO row nothing can be numbered: every command that numbers says so in the editor's own
// words, writes nothing, and a copy opens no editor on numbers it never got.
TEST_F(SampleTest, WithoutTheSeqnoRowEveryNumberingCommandIsRefusedWithTheTableMessage) {
    // With the SEQNO row gone, no counter can be read.
    c.execute(u"DELETE FROM SEQNO"_s);
    const QString definitions = tables.rows();
    const QString nodes = nodeRows(1);
    const int conditions = tables.rowCount(u"REPLACE_COND"_s);
    const int allNodes = tables.rowCount(u"REPLACE_M"_s);
    // Runs one command in the definition list; for addf, the folder name dialog is preset first.
    const auto inList = [this](const QString& key, const QString& command) {
        withList([&](replaceForm& w) {
            click(w, key);
            if (command == u"addf"_s) folderDialog(u"新しいフォルダ"_s);
            const int modals = dialogs.modalsShown();
            press(w, command);
            if (command == u"copy"_s) {
                // A refused copy must show no modal, so no editor opens.
                EXPECT_EQ(dialogs.modalsShown(), modals);
            }
        });
    };
    const struct {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"a new folder", [&] { inList(u"0"_s, u"addf"_s); }},
        {"a new definition", [&] { inList(u"0"_s, u"add"_s); }},
        {"a copy", [&] { inList(u"1"_s, u"copy"_s); }},
        {"a field test under a branch",
         [&] {
             withStored(1, [&](replace_create& e) {
                 click(e, u"22"_s);
                 chooseField(u"名"_s);
                 press(e, u"addr_set"_s);
             });
         }},
        {"a new branch",
         [&] {
             withStored(1, [&](replace_create& e) {
                 click(e, u"10"_s);
                 press(e, u"cond_set"_s);
             });
         }},
        {"a value under a branch",
         [&] {
             withStored(1, [&](replace_create& e) {
                 click(e, u"22"_s);
                 dialogs.onModal([](QDialog* d) {
                     auto* v = qobject_cast<set_value*>(d);
                     ASSERT_NE(v, nullptr);
                     v->titleEdit->setText(u"他"_s);
                     v->valueEdits[0]->setText(u"その他"_s);
                     v->okButton->click();
                 });
                 press(e, u"cond_val_set"_s);
             });
         }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Cleared per case so that each command is seen to show exactly one message.
        messages.clear();
        k.run();
        ASSERT_EQ(messages.shown().size(), 1) << messages.texts().join(u'/').toStdString();
        EXPECT_EQ(messages.shown()[0].text, u"SEQNOテーブルがありません"_s);
        EXPECT_EQ(messages.shown()[0].title, u"Lumaro"_s);
        EXPECT_EQ(messages.shown()[0].buttons, forms::Buttons::Ok);
        // Every table ends as it began, whichever command was refused.
        EXPECT_EQ(tables.rows(), definitions);
        EXPECT_EQ(nodeRows(1), nodes);
        EXPECT_EQ(tables.rowCount(u"REPLACE_COND"_s), conditions);
        EXPECT_EQ(tables.rowCount(u"REPLACE_M"_s), allNodes);
    }
}

}  // namespace
