/*
 * Drives the folder name dialog from the substitution list: each test queues a scripted answer
 * with folderDialog before the press of addf or updatef that opens the dialog. Results are checked
 * three ways: the tree through shape, the toolbar through enabled, and the stored REPLACE rows and
 * counters after withList returns and the window is gone.
 */
#include "lm_substedit/tests/ListFixture.h"

namespace {

TEST_F(ListTest, NewFoldersUnderTheRootAndUnderAFolder) {
    withList([&](replaceForm& w) {
        QString caption;
        // The clicked node becomes the parent of the new folder, so this first folder goes under
        // the root.
        click(w, u"0"_s);
        folderDialog(u"案内"_s, true, nullptr, &caption);
        press(w, u"addf"_s);
        EXPECT_EQ(caption, u"置換フォルダの作成"_s);
        EXPECT_EQ(w.mode, replaceForm::Mode::NewFolder);
        tree::Node* n = w.definitionTree->node(u"1"_s);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(w.addedNode, n);
        EXPECT_EQ(tree::TreeView::image(n), u"close"_s);
        // After the dialog every command except close is off until the next click, hence
        // "00000001".
        EXPECT_EQ(enabled(w), u"00000001"_s);

        click(w, u"1"_s);
        folderDialog(u"A'B"_s);
        press(w, u"addf"_s);
        click(w, u"1"_s);
        // The test accepts a second sibling with the same name. Keys come from the REPLACE
        // counter, so the three folders are 1, 2 and 3, which the counter check of 3 below
        // confirms.
        folderDialog(u"A'B"_s);  // the same name twice under one parent is accepted
        press(w, u"addf"_s);
        EXPECT_EQ(shape(w), u"0:条件設定(0)[1:案内(0)[2:A'B(0) 3:A'B(0)]]"_s);
        EXPECT_TRUE(w.definitionTree->node(u"1"_s)->isExpanded());
    });
    // Each row reads number<parent:kind title/value; folders store value 0.
    EXPECT_EQ(tables.rows(), u"1<0:F 案内/0 2<1:F A'B/0 3<1:F A'B/0"_s);
    EXPECT_EQ(tables.counter(u"REPLACE"_s), 3);
    // Folders add no REPLACE_M rows, so that counter stays at 0.
    EXPECT_EQ(tables.counter(u"REPLACE_M"_s), 0);
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(ListTest, RenamingAFolderStartsFromItsNameAndCancelKeepsIt) {
    tables.addRow(1, 0, u"F"_s, u"旧"_s);
    tables.addRow(2, 1, u"C"_s, u"K"_s, 5);
    withList([&](replaceForm& w) {
        QString shown, caption;
        click(w, u"1"_s);
        // The cancel path: the dialog opens filled with the stored name, and because cancel is
        // clicked, "other" reaches neither the tree nor the table.
        folderDialog(u"other"_s, false, &shown, &caption);
        press(w, u"updatef"_s);
        EXPECT_EQ(shown, u"旧"_s);
        EXPECT_EQ(caption, u"置換フォルダの修正"_s);
        EXPECT_EQ(shape(w), u"0:条件設定(0)[1:旧(0)[2:K(2)]]"_s);
        EXPECT_EQ(tables.rows(), u"1<0:F 旧/0 2<1:C K/5"_s);

        click(w, u"1"_s);
        folderDialog(u"新"_s);
        press(w, u"updatef"_s);
        EXPECT_EQ(w.mode, replaceForm::Mode::RenameFolder);
        EXPECT_EQ(shape(w), u"0:条件設定(0)[1:新(0)[2:K(2)]]"_s);
        EXPECT_EQ(enabled(w), u"00000001"_s);
    });
    EXPECT_EQ(tables.rows(), u"1<0:F 新/0 2<1:C K/5"_s);
    // A rename draws no new number, so the counter stays at 2, the highest seeded row.
    EXPECT_EQ(tables.counter(u"REPLACE"_s), 2);
}

TEST_F(ListTest, FolderNamesAreOneToAHundredCharacters) {
    // The box takes what REPLACE.TITLE holds: a longer name keeps its first 100 characters, as the box shows.
    const QString wide = u"\U00020BB7"_s;
    const struct {
        QString name;
        const char16_t* message;  // "" = stored
        QString storedAs;
    } cases[] = {
        {QString(), u"フォルダが必須です。", {}},
        {QString(110, u'名'), u"", QString(100, u'名')},
        {QString(100, u'名'), u"", QString(100, u'名')},
        {wide.repeated(101), u"", wide.repeated(100)},
        {u" "_s, u"", u" "_s},
    };
    // Each accepted case takes the next REPLACE_NO, so the running count both names its row and
    // gives the expected row total.
    int stored = 0;
    for (const auto& k : cases) {
        // Cleared per case so each expectation sees only the messages of its own run.
        messages.clear();
        withList([&](replaceForm& w) {
            click(w, u"0"_s);
            folderDialog(k.name);
            press(w, u"addf"_s);
        });
        const QString message = QString::fromUtf16(k.message);
        if (message.isEmpty()) {
            ++stored;
            EXPECT_TRUE(messages.texts().isEmpty()) << k.name.size();
            EXPECT_EQ(c.scalar(u"SELECT TITLE FROM REPLACE WHERE REPLACE_NO = ?"_s, {stored}).toString(),
                      k.storedAs);
        } else {
            EXPECT_EQ(messages.texts(), QStringList{message}) << k.name.size();
        }
        EXPECT_EQ(tables.rowCount(u"REPLACE"_s), stored);
    }
}

TEST_F(ListTest, ARenameThatFailsKeepsTheCaptionAsStored) {
    tables.addRow(1, 0, u"F"_s, u"旧"_s);
    // The trigger aborts every UPDATE on REPLACE, so the rename fails in the database.
    c.execute(u"CREATE TRIGGER refuse BEFORE UPDATE ON REPLACE BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    withList([&](replaceForm& w) {
        click(w, u"1"_s);
        folderDialog(u"新"_s);
        press(w, u"updatef"_s);
        ASSERT_EQ(messages.texts().size(), 1);
        EXPECT_TRUE(messages.texts()[0].contains(u"refused"_s));
        // After the failure message the node keeps the stored caption instead of the typed one.
        EXPECT_EQ(shape(w), u"0:条件設定(0)[1:旧(0)]"_s);
    });
    EXPECT_EQ(tables.rows(), u"1<0:F 旧/0"_s);
}

}  // namespace
