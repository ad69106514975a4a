#include <QAction>
#include <QMouseEvent>
#include <QToolBar>

#include "AccountBrowse.h"
#include "TemplateDialogs.h"
#include "TemplateStore.h"
#include "TreeWindow.h"
#include "Twips.h"
#include "WizardFixture.h"

namespace {

// "1" for each of the buttons 1, 2, 3, 5, 6, 7, 9 that is enabled, else "0".
QString enabled(const AccountBrowse& b) {
    QString s;
    for (const int i : {1, 2, 3, 5, 6, 7, 9}) s += b.Buttons[i]->isEnabled() ? u'1' : u'0';
    return s;
}

QPoint at(const AccountBrowse& b, const QString& key) {
    tree::Node* n = b.SSTree1->node(key);
    b.SSTree1->scrollToItem(n);
    return b.SSTree1->visualItemRect(n).center();
}

void click(const AccountBrowse& b, const QString& key) {
    QTest::mouseClick(b.SSTree1->viewport(), Qt::LeftButton, Qt::NoModifier, at(b, key));
}

// Presses on one node, drags with the left button over another and lets go there.
void dragDrop(const AccountBrowse& b, const QString& from, const QString& to) {
    click(b, from);
    QWidget* view = b.SSTree1->viewport();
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

// The children of a node as "key" (items "key*"), in the tree's order.
QString children(const AccountBrowse& b, const QString& key) {
    QStringList out;
    const tree::Node* n = b.SSTree1->node(key);
    for (int i = 0; i < n->childCount(); ++i)
        out << tree::TreeView::key(n->child(i)) + (AccountBrowse::isItem(n->child(i)) ? u"*"_s : QString());
    return out.join(u' ');
}

class TemplateEditorTest : public ::testing::Test {
  protected:
    void SetUp() override { base = templatebase::make(dir); }

    void edit(const std::function<void(AccountBrowse&)>& script) {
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
        dialogs.onModal([script](QDialog* d) {
            auto* dialog = qobject_cast<Dialog*>(d);
            ASSERT_NE(dialog, nullptr);
            script(*dialog);
        });
    }

    QVariant value(const QString& sql) {
        db::Connection c(base);
        return c.scalar(sql);
    }
    // The item's row as "parent|id|name|attr|size|sortby|ime|builtin".
    QString row(int key) {
        db::Connection c(base);
        const db::Recordset rs = c.query(u"SELECT * FROM TEMP_FIELD WHERE FIELD_NO=?"_s, {key});
        if (rs.eof()) return u"none"_s;
        QStringList v;
        for (const char16_t* col : {u"P_FIELD_NO", u"FIELD_ID", u"FIELD_NAME", u"ATTR", u"FIELD_SIZE",
                                    u"SORTBY", u"IME", u"DIS_ALT_FLG"})
            v << rs.text(QString::fromUtf16(col));
        return v.join(u'|');
    }

    QTemporaryDir dir;
    QString base;
    forms::ScriptedDialogs dialogs;
    forms::ScriptedMessages messages;
};

TEST_F(TemplateEditorTest, ShowsEveryRowAndEnablesTheButtonsByTheChosenNode) {
    edit([&](AccountBrowse& b) {
        EXPECT_EQ(b.windowTitle(), u"項目一覧"_s);
        EXPECT_EQ(tree::TreeView::text(b.SSTree1->node(u"0"_s)), u"全部の項目"_s);
        // Folder 3 lies in folder 5, numbered after it; item 16 names no folder and goes under the root.
        EXPECT_EQ(children(b, u"0"_s), u"1 2 5 15* 16*"_s);
        EXPECT_EQ(children(b, u"5"_s), u"3"_s);
        EXPECT_EQ(children(b, u"1"_s), u"11* 10*"_s);
        EXPECT_EQ(tree::TreeView::value(b.SSTree1->node(u"10"_s)), u"f2"_s);
        EXPECT_EQ(enabled(b), u"0000000"_s);
        EXPECT_TRUE(b.Buttons[11]->isEnabled());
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
        const int band = forms::twipsToPixels(treewindow::kBandTwips);
        EXPECT_EQ(b.SSTree1->geometry(), QRect(0, band, 500, 300 - band));
        b.resize(500, band - 10);  // too small: the tree stays
        EXPECT_EQ(b.SSTree1->geometry(), QRect(0, band, 500, 300 - band));

        int copies = 0;
        auto* spy = new QAction(b.SSTree1);
        spy->setShortcut(QKeySequence::Copy);
        spy->setShortcutContext(Qt::WidgetShortcut);
        b.SSTree1->addAction(spy);
        QObject::connect(spy, &QAction::triggered, [&] { ++copies; });
        b.SSTree1->setFocus();
        QTest::keyClick(b.SSTree1, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(copies, 0);
    });
}

TEST_F(TemplateEditorTest, AddsAndRetitlesFolders) {
    edit([&](AccountBrowse& b) {
        click(b, u"0"_s);
        then<FolderAdd>([](FolderAdd& f) {
            EXPECT_EQ(f.windowTitle(), u"フォルダの追加"_s);
            QTest::keyClicks(f.Text1, u"ne'w"_s);
            EXPECT_EQ(f.Text1->text(), u"new"_s);
            f.Text1->setText(u"新'規"_s);
            EXPECT_EQ(f.Text1->text(), u"新規"_s);
            f.Command2->click();
        });
        b.Buttons[1]->trigger();
        EXPECT_EQ(children(b, u"0"_s), u"1 2 5 15* 16* 17"_s);

        click(b, u"17"_s);
        then<FolderAdd>([](FolderAdd& f) {
            f.Text1->setText(u"下位"_s);
            f.Command2->click();
        });
        b.Buttons[1]->trigger();  // a folder inside the new folder, which opens to show it
        EXPECT_EQ(children(b, u"17"_s), u"18"_s);
        EXPECT_TRUE(b.SSTree1->node(u"17"_s)->isExpanded());

        click(b, u"2"_s);
        then<FolderAdd>([&](FolderAdd& f) {
            EXPECT_EQ(f.windowTitle(), u"フォルダの修正"_s);
            EXPECT_EQ(f.Text1->text(), u"連絡"_s);
            f.Text1->setText(u"''"_s);
            f.Command2->click();  // only apostrophes: empty
            EXPECT_EQ(messages.texts(), QStringList{u"正確な文字を入力してください。"_s});
            EXPECT_TRUE(f.isVisible());
            f.Text1->setText(u"連絡先"_s);
            f.Command2->click();
        });
        b.Buttons[2]->trigger();
        EXPECT_EQ(tree::TreeView::text(b.SSTree1->node(u"2"_s)), u"連絡先"_s);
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
            EXPECT_EQ(a.windowTitle(), u"項目の追加"_s);
            EXPECT_EQ(a.Combo1->currentText() + a.Combo2->currentText(), u"文字ON"_s);
            QTest::keyClicks(a.Text1,
                             u"A_B-'1"_s);  // a message at each bad character; the apostrophe just goes
            EXPECT_EQ(a.Text1->text(), u"AB1"_s);
            a.Text1->setText(u"X_Y"_s);  // pasted: one message
            EXPECT_EQ(a.Text1->text(), u"XY"_s);
            QTest::keyClicks(a.Text2, u"Se'c"_s);
            EXPECT_EQ(a.Text2->text(), u"Sec"_s);
            a.Text2->setText(u"部'署"_s);
            EXPECT_EQ(a.Text2->text(), u"部署"_s);
            QTest::keyClicks(a.Text3, u"2x56"_s);  // x refused; 256 out of range
            EXPECT_EQ(a.Text3->text(), QString());
            QTest::keyClicks(a.Text3, u"255"_s);
            EXPECT_EQ(a.Text3->text(), u"255"_s);
            const QString bad = u"使用不可の文字があるので､その文字が削除されます｡"_s;
            EXPECT_EQ(messages.texts(), (QStringList{bad, bad, bad, u"数字を入力してください。"_s,
                                                     u" 数値が1以上、255以下であるか確認してください。"_s}));
            a.Command1->click();
        });
        b.Buttons[5]->trigger();
        EXPECT_EQ(children(b, u"2"_s), u"12* 13* 17*"_s);
        EXPECT_EQ(tree::TreeView::value(b.SSTree1->node(u"17"_s)), u"f1"_s);
        EXPECT_EQ(b.SelectedKey, u"13"_s);
    });
    EXPECT_EQ(row(17), u"2|XY|部署|T|255|3|1|"_s);
}

TEST_F(TemplateEditorTest, TheItemEditorRefusesAndStaysOpen) {
    edit([&](AccountBrowse& b) {
        click(b, u"2"_s);
        then<AccountAdd>([&](AccountAdd& a) {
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
            for (const auto& k : cases) {
                messages.clear();
                a.Text1->setText(QString::fromUtf16(k.id));
                a.Text2->setText(QString::fromUtf16(k.name));
                a.Command1->click();
                EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf16(k.message)});
                EXPECT_TRUE(a.isVisible());
            }
            // Other attributes: no size, and an IME only for memo.
            a.Combo1->setCurrentText(u"日付"_s);
            EXPECT_FALSE(a.Text3->isEnabled());
            EXPECT_EQ(a.Combo2->count(), 0);
            a.Combo1->setCurrentText(u"メモ"_s);
            EXPECT_TRUE(a.Combo2->isEnabled());
            a.Text1->setText(u"MEMO1"_s);
            a.Text2->setText(u"メモ欄"_s);
            a.Command1->click();
        });
        b.Buttons[5]->trigger();
    });
    EXPECT_EQ(value(u"SELECT COUNT(*) FROM TEMP_FIELD"_s).toInt(), 12);
    EXPECT_EQ(row(17), u"2|MEMO1|メモ欄|M||3|1|"_s);
}

TEST_F(TemplateEditorTest, ModifiesUserItemsOnlyAndCopiesAnyItem) {
    edit([&](AccountBrowse& b) {
        click(b, u"10"_s);
        then<AccountAdd>([](AccountAdd& a) {
            EXPECT_EQ(a.windowTitle(), u"項目の修正"_s);
            EXPECT_EQ(a.Text1->text(), u"NAME1"_s);
            for (const QWidget* w : std::initializer_list<const QWidget*>{a.Text1, a.Text2, a.Text3, a.Combo1,
                                                                          a.Combo2, a.Command1})
                EXPECT_FALSE(w->isEnabled());
        });
        b.Buttons[6]->trigger();

        then<AccountAdd>([&](AccountAdd& a) {
            EXPECT_EQ(a.windowTitle(), u"フィールド複写"_s);
            EXPECT_TRUE(a.Command1->isEnabled());
            EXPECT_EQ(a.Text3->text() + a.Combo2->currentText(), u"20ON"_s);
            a.Command1->click();  // the source itself is a duplicate
            EXPECT_EQ(messages.texts(), QStringList{u"項目ID あるいは項目名は重複しています。 "_s});
            a.Text1->setText(u"NAME3"_s);
            a.Text2->setText(u"姓2"_s);
            a.Command1->click();
        });
        b.Buttons[9]->trigger();
        EXPECT_EQ(tree::TreeView::value(b.SSTree1->node(u"17"_s)), u"f1"_s);

        click(b, u"13"_s);
        then<AccountAdd>([](AccountAdd& a) {
            EXPECT_EQ(a.Combo1->currentText(), u"日付"_s);
            a.Command1->click();  // unchanged: not a duplicate of itself
            EXPECT_FALSE(a.isVisible());
        });
        b.Buttons[6]->trigger();
        then<AccountAdd>([](AccountAdd& a) {
            a.Combo1->setCurrentText(u"文字"_s);
            a.Text2->setText(u"生年月日"_s);
            a.Text3->setText(u"10"_s);
            a.Combo2->setCurrentText(u"OFF"_s);
            a.Command1->click();
        });
        b.Buttons[6]->trigger();
        EXPECT_EQ(tree::TreeView::text(b.SSTree1->node(u"13"_s)), u"生年月日"_s);
    });
    EXPECT_EQ(row(17), u"1|NAME3|姓2|T|20|3|1|"_s);
    EXPECT_EQ(row(13), u"2|BIRTH|生年月日|T|10|2|0|0"_s);
    EXPECT_EQ(row(10), u"1|NAME1|姓|T|20|2|1|1"_s);
}

TEST_F(TemplateEditorTest, DeletesWhatHoldsNoBuiltInItem) {
    edit([&](AccountBrowse& b) {
        const struct {
            const char16_t* key;
            int button;
            forms::Answer answer;
            const char16_t* message;
        } cases[] = {
            {u"10", 7, forms::Answer::Ok, u"これは削除できない項目です"},
            {u"1", 3, forms::Answer::Ok, u"削除不可項目が含まれているので、フォルダを削除できません"},
            {u"13", 7, forms::Answer::Cancel, u"削除してもよろしいですか。"},
        };
        for (const auto& k : cases) {
            messages.clear();
            click(b, QString::fromUtf16(k.key));
            messages.answer(k.answer);
            b.Buttons[k.button]->trigger();
            EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf16(k.message)});
            EXPECT_NE(b.SSTree1->node(QString::fromUtf16(k.key)), nullptr);
        }
        click(b, u"5"_s);
        b.Buttons[3]->trigger();
        EXPECT_EQ(b.SSTree1->node(u"5"_s), nullptr);
        EXPECT_EQ(b.SSTree1->node(u"14"_s), nullptr);
        EXPECT_EQ(enabled(b), u"0000000"_s);
        click(b, u"13"_s);
        b.Buttons[7]->trigger();
        EXPECT_EQ(children(b, u"2"_s), u"12*"_s);
    });
    EXPECT_EQ(value(u"SELECT group_concat(FIELD_NO, ' ') FROM (SELECT FIELD_NO FROM TEMP_FIELD ORDER BY 1)"_s)
                  .toString(),
              u"1 2 10 11 12 15 16"_s);
}

TEST_F(TemplateEditorTest, RenamesByLabelEdit) {
    edit([&](AccountBrowse& b) {
        for (const auto& [key, text] : {std::pair{u"10"_s, u"姓'カナ"_s}, std::pair{u"0"_s, u"根"_s}}) {
            click(b, key);
            QTest::keyClick(b.SSTree1, Qt::Key_F2);
            auto* editor = b.SSTree1->viewport()->findChild<QLineEdit*>();
            ASSERT_NE(editor, nullptr);
            editor->setText(text);
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents();  // the delegate commits after the editor has seen the key
            QCoreApplication::sendPostedEvents(nullptr,
                                               QEvent::DeferredDelete);  // the next edit's box is new
            EXPECT_EQ(tree::TreeView::text(b.SSTree1->node(key)), text);
        }
    });
    EXPECT_EQ(row(10), u"1|NAME1|姓'カナ|T|20|2|1|1"_s);
    EXPECT_EQ(value(u"SELECT COUNT(*) FROM TEMP_FIELD WHERE FIELD_NAME='根'"_s).toInt(), 0);
}

TEST_F(TemplateEditorTest, DropsRenumberAndRebuildTheTree) {
    edit([&](AccountBrowse& b) {
        dragDrop(b, u"13"_s, u"11"_s);  // before an item of another folder
        EXPECT_EQ(children(b, u"1"_s), u"13* 11* 10*"_s);
        dragDrop(b, u"10"_s, u"2"_s);  // a built-in item to the end of a folder
        EXPECT_EQ(children(b, u"2"_s), u"12* 10*"_s);
        dragDrop(b, u"1"_s, u"3"_s);  // a folder into a folder numbered after it
        EXPECT_EQ(children(b, u"3"_s), u"1 14*"_s);
        EXPECT_EQ(b.SSTree1->dropHighlight(), nullptr);

        dragDrop(b, u"5"_s, u"14"_s);  // into its own subtree
        EXPECT_EQ(messages.texts(), QStringList{u"この場所への移動はできません"_s});
        EXPECT_EQ(b.SSTree1->dropHighlight(), nullptr);
        dragDrop(b, u"0"_s, u"2"_s);  // the root stays
        EXPECT_EQ(children(b, u"0"_s), u"2 5 15* 16*"_s);
    });
    EXPECT_EQ(row(13), u"1|BIRTH|誕生日|D||1||0"_s);
    EXPECT_EQ(row(11), u"1|NAME2|名|T|20|2|1|0"_s);
    EXPECT_EQ(row(10), u"2|NAME1|姓|T|20|2|1|1"_s);
    EXPECT_EQ(value(u"SELECT P_FIELD_NO FROM TEMP_FIELD WHERE FIELD_NO=1"_s).toInt(), 3);
    EXPECT_EQ(value(u"SELECT P_FIELD_NO FROM TEMP_FIELD WHERE FIELD_NO=5"_s).toInt(), 0);  // the refused move
}

TEST_F(TemplateEditorTest, AnEmptyTemplateTableShowsTheRootOnly) {
    {
        db::Connection c(base);
        c.execute(u"DELETE FROM TEMP_FIELD"_s);
    }
    edit([&](AccountBrowse& b) {
        EXPECT_EQ(b.SSTree1->topLevelItemCount(), 1);
        EXPECT_EQ(children(b, u"0"_s), QString());
        click(b, u"0"_s);
        EXPECT_EQ(enabled(b), u"1000000"_s);
    });
}

}  // namespace

TEST_F(WizardTest, RebuildsItsTemplateTreeWhenTheEditorCloses) {
    run(newBook, [&] {
        dialogs.onModal([](QDialog* d) {
            auto* b = qobject_cast<AccountBrowse*>(d);
            ASSERT_NE(b, nullptr);
            templatestore::rename(b->TemplateConn, 13, u"生年月日"_s);
            templatestore::moveInto(b->TemplateConn, 3, 0);
            templatestore::deleteTree(b->TemplateConn, 15);
            b->Buttons[11]->trigger();
        });
        w.Command7->click();
        EXPECT_EQ(tree::TreeView::text(w.SSTree1->node(u"13"_s)), u"生年月日"_s);
        EXPECT_EQ(tree::TreeView::key(tree::TreeView::parentNode(w.SSTree1->node(u"3"_s))), u"0"_s);
        EXPECT_EQ(w.SSTree1->node(u"15"_s), nullptr);
        w.reject();
    });
}
