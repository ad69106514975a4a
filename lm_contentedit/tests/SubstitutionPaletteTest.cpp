/*
 * Tests the substitution palette shown beside the text editor: the definition tree's shape, icons
 * and position, inserting a definition's keyword at the caret, and the page editor refusing
 * definitions with results of more than one class. The fixture fills folders and definitions
 * through ReplaceRows and opens an item in the editor, then reads the palette back through
 * shape().
 */
#include "lm_contentedit/contentreplace.h"
#include "lm_contentedit/tests/ContentEditorFixture.h"
#include "substitution/testing/ReplaceRows.h"
#include "platform/tree/TreeView.h"

#include <QScreen>

namespace {

class SubstitutionPaletteTest : public EditorTest {
protected:
    // The tree as "key:caption" with children in brackets, "+" after an expanded node.
    static QString shape(tree::Node* n = nullptr) {
        tree::TreeView* t = substitutions()->definitionTree;
        QStringList parts;
        const int count = n ? n->childCount() : t->topLevelItemCount();
        for (int i = 0; i < count; ++i) {
            tree::Node* k = n ? n->child(i) : t->topLevelItem(i);
            // An expanded node is marked with "+". For example, folder 5 expanded over folder 1
            // reads "5:上+[1:下...]".
            QString s = tree::TreeView::key(k) + u':' + tree::TreeView::text(k) + (k->isExpanded() ? u"+"_s : QString());
            if (k->childCount()) s += u'[' + shape(k) + u']';
            parts << s;
        }
        return parts.join(u' ');
    }
    // Folders 1 and 5 (1 moved under 5), definitions of every result class.
    void definitions() {
        ReplaceRows rows(c);
        // Folder 1 names 5 as its parent although 5 is added first, so the tree must place it by
        // parent and not by row order.
        rows.addRow(5, 0, u"F"_s, u"上"_s);
        rows.addRow(1, 5, u"F"_s, u"下"_s);
        rows.addRow(2, 1, u"C"_s, u"画像"_s, 20);
        rows.addRow(3, 0, u"C"_s, u"混在"_s, 30);
        rows.addRow(4, 5, u"C"_s, u"文"_s, 40);
        rows.addRow(6, 0, u"C"_s, u"動画"_s, 60);
        // Definition 3 gets results of two classes, S and I, which makes it the mixed case.
        // Definition 2 gets no result row at all.
        rows.addResult(30, 3, u"S"_s);
        rows.addResult(31, 3, u"I"_s);
        rows.addResult(40, 4, u"F"_s);
        rows.addResult(60, 6, u"M"_s);
    }
};

TEST_F(SubstitutionPaletteTest, ShowsTheDefinitionsBesideTheFieldPalette) {
    definitions();
    addItem(2, 0, u"案内"_s, 7);
    openEditor(u"2"_s);
    contentreplace* p = substitutions();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->windowTitle(), u"置換ﾀｲﾄﾙ一覧"_s);
    // The tree starts with a root node 0 holding everything. The root and folder 5 are expanded,
    // while folder 1 is not.
    EXPECT_EQ(shape(), u"0:条件設定+[3:混在 5:上+[1:下[2:画像] 4:文] 6:動画]"_s);
    const struct {
        const char16_t* key;
        const char16_t* image;
    } images[] = {{u"0", u"root"}, {u"5", u"close"}, {u"2", u"cond2"}, {u"3", u"cond"}, {u"4", u"cond1"}, {u"6", u"cond3"}};
    for (const auto& i : images)
        EXPECT_EQ(tree::TreeView::image(p->definitionTree->node(QString::fromUtf16(i.key))), QString::fromUtf16(i.image));
    const QRect screen = p->screen()->geometry();
    EXPECT_EQ(p->frameGeometry().right(), screen.right());
    // The palette's top is its own frame height below the 10-pixel margin, which leaves room above
    // it for a window of the same height.
    EXPECT_EQ(p->frameGeometry().top(), screen.top() + 10 + p->frameGeometry().height());
    // The palette has no close button; it closes with the editor, as the last check confirms.
    EXPECT_FALSE(p->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    contenttext::current()->cancelButton->trigger();
    closed();
    EXPECT_EQ(substitutions(), nullptr);
}

TEST_F(SubstitutionPaletteTest, AClickOnADefinitionInsertsItsKeywordAtTheCaret) {
    definitions();
    addItem(2, 0, u"案内"_s, 7);
    openEditor(u"2"_s);
    editorText()->setPlainText(u"様"_s);
    QTextCursor cursor = editorText()->textCursor();
    cursor.setPosition(0);
    editorText()->setTextCursor(cursor);
    // Clicks on the root and on folder 5 insert nothing. Each keyword goes in at the caret, which
    // moves past it, so the keywords appear in click order before the existing text.
    clickDefinition(u"3"_s);  // mixed results go in as text all the same
    clickDefinition(u"0"_s);
    clickDefinition(u"5"_s);
    clickDefinition(u"4"_s);
    EXPECT_EQ(contenttext::current()->text(), u"{{混在}}{{文}}様"_s);
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(SubstitutionPaletteTest, ThePageEditorRefusesMixedResults) {
    definitions();
    addItem(2, 0, u"案内"_s, 7);
    openEditor(u"2"_s);
    // The mode is switched directly, so the page-editor rules apply without starting the external
    // editor.
    content::current()->mode = content::Mode::PageEditor;
    // Definitions with a single result class, or with none, raise no message.
    for (const char16_t* key : {u"2", u"4", u"6"}) clickDefinition(QString::fromUtf16(key));
    EXPECT_TRUE(messages.texts().isEmpty());
    clickDefinition(u"3"_s);
    EXPECT_EQ(messages.texts(), QStringList{u"置換文のタイプがエラーです。"_s});
    // In page-editor mode no click inserts into the text editor, so its text stays empty.
    EXPECT_EQ(contenttext::current()->text(), QString());
}

}  // namespace
