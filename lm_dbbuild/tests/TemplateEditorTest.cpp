/*
 * These tests drive the template editor window and its folder and item dialogs against a fresh
 * base database from templatebase, then read the TEMP_FIELD rows back. A test registers a script
 * for each modal window before the action that opens it: edit opens the editor with its script,
 * and then queues the script for the next dialog. Helpers find widgets by object name and reach
 * tree nodes by key through their on-screen rectangles. The last tests check that the wizard
 * rebuilds its own tree after the editor closes, and where Enter lands when each window opens.
 */
#include <QAction>
#include <QMouseEvent>
#include <QToolBar>

#include "lm_dbbuild/TemplateDialogs.h"
#include "lm_dbbuild/TemplateEditor.h"
#include "lm_dbbuild/TemplateStore.h"
#include "lm_dbbuild/tests/WizardFixture.h"
#include "platform/forms/TextLimit.h"
#include "platform/forms/Twips.h"
#include "platform/forms/testing/EnterProbe.h"
#include "platform/forms/testing/Typing.h"
#include "windowparts/TreeWindow.h"

#include <algorithm>

namespace {

tree::TreeView* treeOf(const AccountBrowse& b) { return named<tree::TreeView>(b, u"templateTree"_s); }

QAction* tool(const AccountBrowse& b, const QString& name) { return named<QAction>(b, name); }

// "1" for each toolbar button but 閉じる that is enabled, in the toolbar's order, else "0".
QString enabled(const AccountBrowse& b) {
    // For example, 1111000 after clicking folder 2 means the three folder commands plus adding an
    // item.
    QString s;
    for (const QString& name :
         {u"addFolderButton"_s, u"retitleFolderButton"_s, u"deleteFolderButton"_s, u"addItemButton"_s,
          u"modifyItemButton"_s, u"deleteItemButton"_s, u"copyItemButton"_s})
        s += tool(b, name)->isEnabled() ? u'1' : u'0';
    return s;
}

// The folder dialog's inputs, found by name.
struct FolderInputs {
    // The pointers belong to the dialog and are valid only while its script runs.
    explicit FolderInputs(const FolderAdd& f)
        : name(named<QLineEdit>(f, u"nameEdit"_s)), ok(named<QPushButton>(f, u"okButton"_s)) {}
    QLineEdit* name;
    QPushButton* ok;
};

// The item editor's inputs, found by name.
struct ItemInputs {
    explicit ItemInputs(const AccountAdd& a)
        : id(named<QLineEdit>(a, u"idEdit"_s)),
          name(named<QLineEdit>(a, u"nameEdit"_s)),
          attribute(named<QComboBox>(a, u"attributeCombo"_s)),
          size(named<QLineEdit>(a, u"sizeEdit"_s)),
          ime(named<QComboBox>(a, u"imeCombo"_s)),
          ok(named<QPushButton>(a, u"okButton"_s)) {}
    QLineEdit* id;
    QLineEdit* name;
    QComboBox* attribute;
    QLineEdit* size;
    QComboBox* ime;
    QPushButton* ok;
};

QPoint at(const AccountBrowse& b, const QString& key) {
    // The node is scrolled into view first, so its rectangle lies inside the viewport and the
    // center point can be clicked.
    tree::Node* n = treeOf(b)->node(key);
    treeOf(b)->scrollToItem(n);
    return treeOf(b)->visualItemRect(n).center();
}

void click(const AccountBrowse& b, const QString& key) {
    QTest::mouseClick(treeOf(b)->viewport(), Qt::LeftButton, Qt::NoModifier, at(b, key));
}

// Presses on one node, drags with the left button over another and lets go there (the press alone: no
// click on the dragged node before).
void dragOnly(const AccountBrowse& b, const QString& from, const QString& to) {
    // The moves carry LeftButton as the held button and NoButton as the changed one. They are sent
    // directly, a few pixels past the press and then onto the target, so the view sees a drag in
    // progress before the release.
    QWidget* view = treeOf(b)->viewport();
    const QPoint start = at(b, from);
    const QPoint end = at(b, to);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, start);
    for (const QPoint& p : {start + QPoint(0, 5), end}) {
        QMouseEvent move(QEvent::MouseMove, p, view->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(view, &move);
    }
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, end);
}

void dragDrop(const AccountBrowse& b, const QString& from, const QString& to) {
    // Unlike dragOnly, this selects the dragged node first, as a user's click would.
    click(b, from);
    dragOnly(b, from, to);
}

// The children of a node as "key" (items "key*"), in the tree's order.
QString children(const AccountBrowse& b, const QString& key) {
    // For example, folder 1 gives "11* 10*": two items in the tree's order.
    QStringList out;
    const tree::Node* n = treeOf(b)->node(key);
    for (int i = 0; i < n->childCount(); ++i)
        out << tree::TreeView::key(n->child(i)) + (AccountBrowse::isItem(n->child(i)) ? u"*"_s : QString());
    return out.join(u' ');
}

class TemplateEditorTest : public ::testing::Test {
  protected:
    // Each test gets its own base database, so the new FIELD_NO values (17, 18) are predictable.
    void SetUp() override { base = templatebase::make(dir); }

    void edit(const std::function<void(AccountBrowse&)>& script) {
        // The script runs while the modal editor is open, and showAccountForm returns only after
        // it closes; a failed ASSERT here leaves only the lambda.
        dialogs.onModal([&](QDialog* d) {
            auto* b = qobject_cast<AccountBrowse*>(d);
            ASSERT_NE(b, nullptr);
            script(*b);
        });
        AccountBrowse::showAccountForm(nullptr, base);
    }
    // Drives the next dialog the editor opens.
    template <typename Dialog>
    void then(const std::function<void(Dialog&)>& script) {
        // The script is captured by value because it runs after then has returned, when the
        // triggered command opens its dialog.
        dialogs.onModal([script](QDialog* d) {
            auto* dialog = qobject_cast<Dialog*>(d);
            ASSERT_NE(dialog, nullptr);
            script(*dialog);
        });
    }

    QVariant value(const QString& sql) {
        // Each call opens its own connection and reads what the editor has already written.
        db::Connection c(base);
        return c.scalar(sql);
    }
    // The item's row as "parent|id|name|attr|size|sortby|ime|builtin".
    QString row(int key) {
        db::Connection c(base);
        const db::Recordset rs = c.query(u"SELECT * FROM TEMP_FIELD WHERE FIELD_NO=?"_s, {key});
        // Null columns read as empty text. For example, 2|XY|部署|T|255|3|1| ends with an empty
        // built-in flag.
        if (rs.eof()) return u"none"_s;
        QStringList v;
        for (const char16_t* col : {u"P_FIELD_NO", u"FIELD_ID", u"FIELD_NAME", u"ATTR", u"FIELD_SIZE",
                                    u"SORTBY", u"IME", u"DIS_ALT_FLG"})
            v << rs.text(QString::fromUtf16(col));
        return v.join(u'|');
    }

    QTemporaryDir dir;
    QString base;
    // Scripted windows and messages: the message double records each text and gives the answer set
    // with answer.
    forms::ScriptedDialogs dialogs;
    forms::ScriptedMessages messages;
};

// The tree should mirror kTemplates: items within a folder follow SORTBY (11 before 10), folder 3
// lies under folder 5, and item 16, whose parent does not exist, goes under the root.
TEST_F(TemplateEditorTest, ShowsEveryRowAndEnablesTheButtonsByTheChosenNode) {
    edit([&](AccountBrowse& b) {
        EXPECT_EQ(b.windowTitle(), u"項目一覧"_s);
        EXPECT_EQ(tree::TreeView::text(treeOf(b)->node(u"0"_s)), u"全部の項目"_s);
        // Folder 3 lies in folder 5, numbered after it; item 16 names no folder and goes under the root.
        EXPECT_EQ(children(b, u"0"_s), u"1 2 5 15* 16*"_s);
        EXPECT_EQ(children(b, u"5"_s), u"3"_s);
        EXPECT_EQ(children(b, u"1"_s), u"11* 10*"_s);
        EXPECT_EQ(tree::TreeView::value(treeOf(b)->node(u"10"_s)), u"f2"_s);
        EXPECT_EQ(enabled(b), u"0000000"_s);
        EXPECT_TRUE(tool(b, u"closeButton"_s)->isEnabled());
        const struct {
            const char16_t* key;
            const char16_t* buttons;
        } cases[] = {{u"0", u"1000000"}, {u"2", u"1111000"}, {u"13", u"0001111"}, {u"10", u"0001111"}};
        for (const auto& k : cases) {
            click(b, QString::fromUtf16(k.key));
            EXPECT_EQ(b.SelectedKey, QString::fromUtf16(k.key));
            EXPECT_EQ(enabled(b), QString::fromUtf16(k.buttons));
        }
    });
}

TEST_F(TemplateEditorTest, LaysOutTheTreeBelowTheBandAndDropsClipboardKeys) {
    edit([&](AccountBrowse& b) {
        b.resize(500, 300);
        const auto* bar = named<QToolBar>(b, u"toolBar"_s);
        EXPECT_EQ(bar->geometry(), QRect(0, 0, 500, bar->sizeHint().height()));
        // The band is the larger of the fixed band height and the toolbar's height, and the tree
        // fills the rest of the window below it.
        const int band = std::max(forms::twipsToPixels(treewindow::kBandTwips), bar->height());
        EXPECT_EQ(treeOf(b)->geometry(), QRect(0, band, 500, 300 - band));
        b.resize(500, band - 10);  // too small: the tree stays
        EXPECT_EQ(treeOf(b)->geometry(), QRect(0, band, 500, 300 - band));

        // A copy action on the tree with widget shortcut scope must never fire, so Ctrl+C in the
        // tree triggers no copy.
        int copies = 0;
        auto* spy = new QAction(treeOf(b));
        spy->setShortcut(QKeySequence::Copy);
        spy->setShortcutContext(Qt::WidgetShortcut);
        treeOf(b)->addAction(spy);
        QObject::connect(spy, &QAction::triggered, [&] { ++copies; });
        treeOf(b)->setFocus();
        QTest::keyClick(treeOf(b), Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(copies, 0);
    });
}

TEST_F(TemplateEditorTest, TheToolbarFitsIconAndCaptionAtAnyFontSize) {
    edit([&](AccountBrowse& b) {
        b.resize(1200, 500);
        const auto* bar = named<QToolBar>(b, u"toolBar"_s);
        const QFont normal = b.font();
        int lastHeight = 0;
        // At 2.5 times the font size the toolbar must grow, keep every button at least its hinted
        // height and inside the bar, and keep the tree below it.
        for (const qreal scale : {1.0, 2.5}) {
            SCOPED_TRACE(scale);
            QFont font = normal;
            font.setPointSizeF(normal.pointSizeF() * scale);
            b.setFont(font);
            QCoreApplication::processEvents();  // the toolbar's new size reaches the window
            EXPECT_GT(bar->height(), lastHeight);
            lastHeight = bar->height();
            for (QAction* a : bar->actions()) {
                if (a->isSeparator()) continue;
                const QWidget* button = bar->widgetForAction(a);
                ASSERT_NE(button, nullptr);
                EXPECT_TRUE(button->isVisible()) << a->objectName().toStdString();
                EXPECT_GE(button->height(), button->sizeHint().height()) << a->objectName().toStdString();
                EXPECT_TRUE(bar->rect().contains(button->geometry())) << a->objectName().toStdString();
            }
            EXPECT_GE(treeOf(b)->y(), bar->geometry().bottom() + 1);
        }
    });
}

TEST_F(TemplateEditorTest, AddsAndRetitlesFolders) {
    edit([&](AccountBrowse& b) {
        click(b, u"0"_s);
        then<FolderAdd>([](FolderAdd& f) {
            const FolderInputs in(f);
            EXPECT_EQ(f.windowTitle(), u"フォルダの追加"_s);
            // Apostrophes are dropped both when typed and when set as text, so a name can never
            // hold one.
            QTest::keyClicks(in.name, u"ne'w"_s);
            EXPECT_EQ(in.name->text(), u"new"_s);
            in.name->setText(u"新'規"_s);
            EXPECT_EQ(in.name->text(), u"新規"_s);
            in.ok->click();
        });
        tool(b, u"addFolderButton"_s)->trigger();
        // The new folder takes FIELD_NO 17, the next counter value after 16, and lands last under
        // the chosen root.
        EXPECT_EQ(children(b, u"0"_s), u"1 2 5 15* 16* 17"_s);

        click(b, u"17"_s);
        then<FolderAdd>([](FolderAdd& f) {
            const FolderInputs in(f);
            in.name->setText(u"下位"_s);
            in.ok->click();
        });
        tool(b, u"addFolderButton"_s)->trigger();  // a folder inside the new folder, which opens to show it
        EXPECT_EQ(children(b, u"17"_s), u"18"_s);
        EXPECT_TRUE(treeOf(b)->node(u"17"_s)->isExpanded());

        click(b, u"2"_s);
        then<FolderAdd>([&](FolderAdd& f) {
            const FolderInputs in(f);
            EXPECT_EQ(f.windowTitle(), u"フォルダの修正"_s);
            EXPECT_EQ(in.name->text(), u"連絡"_s);
            in.name->setText(u"''"_s);
            // A name made only of apostrophes filters to empty, so OK shows a message and the
            // dialog stays open.
            in.ok->click();  // only apostrophes: empty
            EXPECT_EQ(messages.texts(), QStringList{u"正確な文字を入力してください。"_s});
            EXPECT_TRUE(f.isVisible());
            in.name->setText(u"連絡先"_s);
            in.ok->click();
        });
        tool(b, u"retitleFolderButton"_s)->trigger();
        EXPECT_EQ(tree::TreeView::text(treeOf(b)->node(u"2"_s)), u"連絡先"_s);
    });
    db::Connection c(base);
    EXPECT_EQ(
        c.scalar(u"SELECT FIELD_NAME || P_FIELD_NO || KIND FROM TEMP_FIELD WHERE FIELD_NO=17"_s).toString(),
        u"新規0F"_s);
    EXPECT_EQ(c.scalar(u"SELECT P_FIELD_NO FROM TEMP_FIELD WHERE FIELD_NO=18"_s).toInt(), 17);
    EXPECT_EQ(c.scalar(u"SELECT FIELD_NAME FROM TEMP_FIELD WHERE FIELD_NO=2"_s).toString(), u"連絡先"_s);
}

TEST_F(TemplateEditorTest, AddsAnItemBesideTheChosenItemThroughItsFilters) {
    edit([&](AccountBrowse& b) {
        click(b, u"13"_s);
        then<AccountAdd>([&](AccountAdd& a) {
            const ItemInputs in(a);
            EXPECT_EQ(a.windowTitle(), u"項目の追加"_s);
            EXPECT_EQ(in.attribute->currentText() + in.ime->currentText(), u"文字ON"_s);
            QTest::keyClicks(in.id,
                             u"A_B-'1"_s);  // a message at each bad character; the apostrophe just goes
            EXPECT_EQ(in.id->text(), u"AB1"_s);
            in.id->setText(u"X_Y"_s);  // pasted: one message
            EXPECT_EQ(in.id->text(), u"XY"_s);
            QTest::keyClicks(in.name, u"Se'c"_s);
            EXPECT_EQ(in.name->text(), u"Sec"_s);
            in.name->setText(u"部'署"_s);
            EXPECT_EQ(in.name->text(), u"部署"_s);
            QTest::keyClicks(in.size, u"2x56"_s);  // x refused; 256 out of range
            EXPECT_EQ(in.size->text(), QString());
            QTest::keyClicks(in.size, u"255"_s);
            EXPECT_EQ(in.size->text(), u"255"_s);
            const QString bad = u"使用不可の文字があるので､その文字が削除されます｡"_s;
            EXPECT_EQ(messages.texts(), (QStringList{bad, bad, bad, u"数字を入力してください。"_s,
                                                     u" 数値が1以上、255以下であるか確認してください。"_s}));
            in.ok->click();
        });
        tool(b, u"addItemButton"_s)->trigger();
        // The new item joins the chosen item's folder at the end with SORTBY 3, and the selection
        // stays on item 13.
        EXPECT_EQ(children(b, u"2"_s), u"12* 13* 17*"_s);
        EXPECT_EQ(tree::TreeView::value(treeOf(b)->node(u"17"_s)), u"f1"_s);
        EXPECT_EQ(b.SelectedKey, u"13"_s);
    });
    EXPECT_EQ(row(17), u"2|XY|部署|T|255|3|1|"_s);
}

TEST_F(TemplateEditorTest, TheItemEditorRefusesAndStaysOpen) {
    edit([&](AccountBrowse& b) {
        click(b, u"2"_s);
        then<AccountAdd>([&](AccountAdd& a) {
            const ItemInputs in(a);
            const struct {
                const char16_t* id;
                const char16_t* name;
                const char16_t* message;
            } cases[] = {
                {u"", u"新", u"正確な文字を入力してください。"},
                {u"NEW", u"", u"正確な文字を入力してください。"},
                {u"memo", u"新", u"この項目ＩＤは使用できません"},
                {u"STATUS", u"新", u"この項目ＩＤは使用できません"},
                {u"1ABC", u"新", u"この項目ＩＤは使用できません"},
                {u"BIRTH", u"新", u"項目ID あるいは項目名は重複しています。 "},
                {u"NEW", u"姓", u"項目ID あるいは項目名は重複しています。 "},
            };
            // Each refusal must show exactly one message and leave the dialog open: empty ID or
            // name, reserved IDs, an ID starting with a digit, and an ID or name already used.
            for (const auto& k : cases) {
                messages.clear();
                in.id->setText(QString::fromUtf16(k.id));
                in.name->setText(QString::fromUtf16(k.name));
                in.ok->click();
                EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf16(k.message)});
                EXPECT_TRUE(a.isVisible());
            }
            // Other attributes: no size, and an IME only for memo.
            in.attribute->setCurrentText(u"日付"_s);
            // A date field has no size and an empty IME list; a memo enables the IME.
            EXPECT_FALSE(in.size->isEnabled());
            EXPECT_EQ(in.ime->count(), 0);
            in.attribute->setCurrentText(u"メモ"_s);
            EXPECT_TRUE(in.ime->isEnabled());
            in.id->setText(u"MEMO1"_s);
            in.name->setText(u"メモ欄"_s);
            in.ok->click();
        });
        tool(b, u"addItemButton"_s)->trigger();
    });
    // 11 rows are seeded plus one memo, so none of the refused attempts wrote a row.
    EXPECT_EQ(value(u"SELECT COUNT(*) FROM TEMP_FIELD"_s).toInt(), 12);
    EXPECT_EQ(row(17), u"2|MEMO1|メモ欄|M||3|1|"_s);
}

TEST_F(TemplateEditorTest, ModifiesUserItemsOnlyAndCopiesAnyItem) {
    edit([&](AccountBrowse& b) {
        click(b, u"10"_s);
        then<AccountAdd>([](AccountAdd& a) {
            const ItemInputs in(a);
            EXPECT_EQ(a.windowTitle(), u"項目の修正"_s);
            EXPECT_EQ(in.id->text(), u"NAME1"_s);
            // Item 10 is built in, so its editor opens with every input and OK disabled.
            for (const QWidget* w :
                 std::initializer_list<const QWidget*>{in.id, in.name, in.size, in.attribute, in.ime, in.ok})
                EXPECT_FALSE(w->isEnabled());
        });
        tool(b, u"modifyItemButton"_s)->trigger();

        then<AccountAdd>([&](AccountAdd& a) {
            const ItemInputs in(a);
            EXPECT_EQ(a.windowTitle(), u"フィールド複写"_s);
            EXPECT_TRUE(in.ok->isEnabled());
            EXPECT_EQ(in.size->text() + in.ime->currentText(), u"20ON"_s);
            // The copy opens filled in from the source item, so OK is refused until the ID and the
            // name differ.
            in.ok->click();  // the source itself is a duplicate
            EXPECT_EQ(messages.texts(), QStringList{u"項目ID あるいは項目名は重複しています。 "_s});
            in.id->setText(u"NAME3"_s);
            in.name->setText(u"姓2"_s);
            in.ok->click();
        });
        tool(b, u"copyItemButton"_s)->trigger();
        // The copy lands in the source's folder as a plain item (f1), with SORTBY 3 after 11 and
        // 10.
        EXPECT_EQ(tree::TreeView::value(treeOf(b)->node(u"17"_s)), u"f1"_s);

        click(b, u"13"_s);
        then<AccountAdd>([](AccountAdd& a) {
            const ItemInputs in(a);
            EXPECT_EQ(in.attribute->currentText(), u"日付"_s);
            // An unchanged item is not a duplicate of itself, so OK closes the editor.
            in.ok->click();  // unchanged: not a duplicate of itself
            EXPECT_FALSE(a.isVisible());
        });
        tool(b, u"modifyItemButton"_s)->trigger();
        then<AccountAdd>([](AccountAdd& a) {
            const ItemInputs in(a);
            in.attribute->setCurrentText(u"文字"_s);
            in.name->setText(u"生年月日"_s);
            in.size->setText(u"10"_s);
            in.ime->setCurrentText(u"OFF"_s);
            in.ok->click();
        });
        tool(b, u"modifyItemButton"_s)->trigger();
        EXPECT_EQ(tree::TreeView::text(treeOf(b)->node(u"13"_s)), u"生年月日"_s);
    });
    EXPECT_EQ(row(17), u"1|NAME3|姓2|T|20|3|1|"_s);
    // Item 13 keeps its folder, SORTBY and built-in flag while its other fields change; the
    // built-in item 10 stays untouched.
    EXPECT_EQ(row(13), u"2|BIRTH|生年月日|T|10|2|0|0"_s);
    EXPECT_EQ(row(10), u"1|NAME1|姓|T|20|2|1|1"_s);
}

TEST_F(TemplateEditorTest, DeletesWhatHoldsNoBuiltInItem) {
    edit([&](AccountBrowse& b) {
        const struct {
            const char16_t* key;
            const char16_t* button;
            forms::Answer answer;
            const char16_t* message;
        } cases[] = {
            {u"10", u"deleteItemButton", forms::Answer::Ok, u"これは削除できない項目です"},
            {u"1", u"deleteFolderButton", forms::Answer::Ok,
             u"削除不可項目が含まれているので、フォルダを削除できません"},
            {u"13", u"deleteItemButton", forms::Answer::Cancel, u"削除してもよろしいですか。"},
        };
        for (const auto& k : cases) {
            messages.clear();
            click(b, QString::fromUtf16(k.key));
            messages.answer(k.answer);
            tool(b, QString::fromUtf16(k.button))->trigger();
            EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf16(k.message)});
            EXPECT_NE(treeOf(b)->node(QString::fromUtf16(k.key)), nullptr);
        }
        click(b, u"5"_s);
        // Folder 5 goes together with its subfolder 3 and that folder's item 14, and with nothing
        // chosen afterwards every command is off.
        tool(b, u"deleteFolderButton"_s)->trigger();
        EXPECT_EQ(treeOf(b)->node(u"5"_s), nullptr);
        EXPECT_EQ(treeOf(b)->node(u"14"_s), nullptr);
        EXPECT_EQ(enabled(b), u"0000000"_s);
        click(b, u"13"_s);
        tool(b, u"deleteItemButton"_s)->trigger();
        EXPECT_EQ(children(b, u"2"_s), u"12*"_s);
    });
    EXPECT_EQ(value(u"SELECT group_concat(FIELD_NO, ' ') FROM (SELECT FIELD_NO FROM TEMP_FIELD ORDER BY 1)"_s)
                  .toString(),
              u"1 2 10 11 12 15 16"_s);
}

TEST_F(TemplateEditorTest, RenamesByLabelEdit) {
    edit([&](AccountBrowse& b) {
        // Label editing keeps an apostrophe, unlike the dialogs. Renaming the root changes only
        // the tree, so no row named 根 is written.
        for (const auto& [key, text] : {std::pair{u"10"_s, u"姓'カナ"_s}, std::pair{u"0"_s, u"根"_s}}) {
            click(b, key);
            QTest::keyClick(treeOf(b), Qt::Key_F2);
            auto* editor = treeOf(b)->viewport()->findChild<QLineEdit*>();
            ASSERT_NE(editor, nullptr);
            editor->setText(text);
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents();  // the delegate commits after the editor has seen the key
            // Old editors are deleted here, so findChild on the next pass finds the new editor and
            // not a leftover.
            QCoreApplication::sendPostedEvents(nullptr,
                                               QEvent::DeferredDelete);  // the next edit's box is new
            EXPECT_EQ(tree::TreeView::text(treeOf(b)->node(key)), text);
        }
    });
    EXPECT_EQ(row(10), u"1|NAME1|姓'カナ|T|20|2|1|1"_s);
    EXPECT_EQ(value(u"SELECT COUNT(*) FROM TEMP_FIELD WHERE FIELD_NAME='根'"_s).toInt(), 0);
}

TEST_F(TemplateEditorTest, TheNameBoxesTakeWhatFieldNameHolds) {
    // The three name boxes cap input at 100 characters, the width of FIELD_NAME, so 110 typed
    // characters keep the first 100 without any message.
    const QString typed = QString(60, u'項') + QString(50, u'x');  // 110 characters
    edit([&](AccountBrowse& b) {
        click(b, u"0"_s);
        then<FolderAdd>([&](FolderAdd& f) {
            const FolderInputs in(f);
            EXPECT_EQ(forms::lengthLimit(in.name), 100);
            formstesting::typeText(in.name, typed);
            EXPECT_EQ(in.name->text(), typed.left(100));
            in.ok->click();
        });
        tool(b, u"addFolderButton"_s)->trigger();

        click(b, u"13"_s);
        then<AccountAdd>([](AccountAdd& a) {
            EXPECT_EQ(forms::lengthLimit(ItemInputs(a).name), 100);
            a.reject();
        });
        tool(b, u"addItemButton"_s)->trigger();

        click(b, u"10"_s);
        QTest::keyClick(treeOf(b), Qt::Key_F2);
        auto* editor = treeOf(b)->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(forms::lengthLimit(editor), 100);
        editor->selectAll();
        formstesting::typeText(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();  // the delegate commits after the editor has seen the key
    });
    EXPECT_EQ(value(u"SELECT FIELD_NAME FROM TEMP_FIELD WHERE FIELD_NO=17"_s).toString(), typed.left(100));
    EXPECT_EQ(value(u"SELECT FIELD_NAME FROM TEMP_FIELD WHERE FIELD_NO=10"_s).toString(), typed.left(100));
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(TemplateEditorTest, DropsRenumberAndRebuildTheTree) {
    edit([&](AccountBrowse& b) {
        // An item dropped on an item goes before it in that item's folder; a drop on a folder puts
        // it last there; renumbering rewrites SORTBY from 1.
        dragDrop(b, u"13"_s, u"11"_s);  // before an item of another folder
        EXPECT_EQ(children(b, u"1"_s), u"13* 11* 10*"_s);
        dragDrop(b, u"10"_s, u"2"_s);  // a built-in item to the end of a folder
        EXPECT_EQ(children(b, u"2"_s), u"12* 10*"_s);
        dragDrop(b, u"1"_s, u"3"_s);  // a folder into a folder numbered after it
        EXPECT_EQ(children(b, u"3"_s), u"1 14*"_s);
        EXPECT_EQ(treeOf(b)->dropHighlight(), nullptr);

        // Moving a folder into its own subtree is refused with a message, dragging the root
        // changes nothing, and the drop highlight is cleared either way.
        dragDrop(b, u"5"_s, u"14"_s);  // into its own subtree
        EXPECT_EQ(messages.texts(), QStringList{u"この場所への移動はできません"_s});
        EXPECT_EQ(treeOf(b)->dropHighlight(), nullptr);
        dragDrop(b, u"0"_s, u"2"_s);  // the root stays
        EXPECT_EQ(children(b, u"0"_s), u"2 5 15* 16*"_s);
    });
    EXPECT_EQ(row(13), u"1|BIRTH|誕生日|D||1||0"_s);
    EXPECT_EQ(row(11), u"1|NAME2|名|T|20|2|1|0"_s);
    EXPECT_EQ(row(10), u"2|NAME1|姓|T|20|2|1|1"_s);
    EXPECT_EQ(value(u"SELECT P_FIELD_NO FROM TEMP_FIELD WHERE FIELD_NO=1"_s).toInt(), 3);
    // P_FIELD_NO 0 shows that folder 5 stayed put after the refused move.
    EXPECT_EQ(value(u"SELECT P_FIELD_NO FROM TEMP_FIELD WHERE FIELD_NO=5"_s).toInt(), 0);  // the refused move
}

TEST_F(TemplateEditorTest, TheDraggedNodeIsTheChosenOneAfterTheDrop) {
    edit([&](AccountBrowse& b) {
        const QString inTwo = children(b, u"2"_s);
        const struct {
            const char* name;
            QString dragged, target;
        } cases[] = {{"moved", u"1"_s, u"3"_s}, {"refused", u"5"_s, u"14"_s}, {"on itself", u"2"_s, u"2"_s}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // The root is chosen before each drag, so the dragged node must become the selection
            // even when the drop is refused or lands on the node itself.
            click(b, u"0"_s);  // the root chosen before
            dragOnly(b, c.dragged, c.target);
            ASSERT_NE(treeOf(b)->selectedNode(), nullptr);
            EXPECT_EQ(tree::TreeView::key(treeOf(b)->selectedNode()), c.dragged);
            EXPECT_TRUE(tool(b, u"retitleFolderButton"_s)->isEnabled());  // a folder's commands
            messages.clear();
        }
        then<FolderAdd>([](FolderAdd& f) {
            FolderInputs(f).name->setText(u"下位"_s);
            FolderInputs(f).ok->click();
        });
        // Folder 2 was the last node dragged, so the new folder 17 is added there.
        tool(b, u"addFolderButton"_s)->trigger();  // lands in the folder last dragged
        EXPECT_EQ(children(b, u"2"_s), (inTwo.isEmpty() ? QString() : inTwo + u' ') + u"17"_s);
        EXPECT_EQ(children(b, u"0"_s), u"2 5 15* 16*"_s);
    });
}

TEST_F(TemplateEditorTest, AnEmptyTemplateTableShowsTheRootOnly) {
    {
        db::Connection c(base);
        c.execute(u"DELETE FROM TEMP_FIELD"_s);
    }
    edit([&](AccountBrowse& b) {
        // With no templates, only the root remains and it offers only adding a folder.
        EXPECT_EQ(treeOf(b)->topLevelItemCount(), 1);
        EXPECT_EQ(children(b, u"0"_s), QString());
        click(b, u"0"_s);
        EXPECT_EQ(enabled(b), u"1000000"_s);
    });
}

}  // namespace

TEST_F(WizardTest, RebuildsItsTemplateTreeWhenTheEditorCloses) {
    // The templates are changed through templatestore while the editor is open. Once it closes,
    // the wizard's tree must show the rename, the move to the root and the deletion.
    run(newBook, [&] {
        dialogs.onModal([](QDialog* d) {
            auto* b = qobject_cast<AccountBrowse*>(d);
            ASSERT_NE(b, nullptr);
            templatestore::rename(b->TemplateConn, 13, u"生年月日"_s);
            templatestore::moveInto(b->TemplateConn, 3, 0);
            templatestore::deleteTree(b->TemplateConn, 15);
            tool(*b, u"closeButton"_s)->trigger();
        });
        editTemplatesButton->click();
        EXPECT_EQ(tree::TreeView::text(templateTree->node(u"13"_s)), u"生年月日"_s);
        EXPECT_EQ(tree::TreeView::key(tree::TreeView::parentNode(templateTree->node(u"3"_s))), u"0"_s);
        EXPECT_EQ(templateTree->node(u"15"_s), nullptr);
        w.reject();
    });
}

// Enter where the focus lands on opening: the editor window has no OK and presses nothing; the folder and
// item dialogs press their OK.
TEST_F(TemplateEditorTest, EnterOnOpeningPressesNothingButTheDialogsOk) {
    // The Enter behaviour of each window is recorded under its object name while it is open, then
    // compared with the table: the editor presses nothing and both dialogs press okButton.
    QMap<QString, formstesting::EnterSeen> seen;
    const auto see = [&](QWidget* d) { seen[d->objectName()] = formstesting::enterSeen(d); };
    edit([&](AccountBrowse& b) {
        see(&b);
        click(b, u"0"_s);
        then<FolderAdd>([&](FolderAdd& f) {
            see(&f);
            f.reject();
        });
        tool(b, u"addFolderButton"_s)->trigger();
        click(b, u"13"_s);
        then<AccountAdd>([&](AccountAdd& a) {
            see(&a);
            a.reject();
        });
        tool(b, u"addItemButton"_s)->trigger();
        b.reject();
    });
    const formstesting::EnterRow rows[] = {
        {u"AccountBrowse"_s, {}, {}},
        {u"FolderAdd"_s, u"okButton"_s, u"okButton"_s},
        {u"AccountAdd"_s, u"okButton"_s, u"okButton"_s},
    };
    for (const formstesting::EnterRow& row : rows) formstesting::expectEnter(seen.value(row.window), row);
}
