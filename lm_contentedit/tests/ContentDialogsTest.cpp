/*
 * Tests of the library window's name dialog, used to create and rename folders and items, and of
 * its deletion dialog. NameDialogTest::answer scripts the next modal: it records the caption, the
 * label and the starting text, types a name and presses OK or cancel. It then notes whether the
 * dialog stayed open, which is how a refused name or a failed statement shows. The expected
 * results are read back through the fixture: nodes() and shape() for the table and the tree,
 * counter() for SEQNO, and enabled() for the toolbar state as a string of 0s and 1s.
 */
#include "lm_contentedit/tests/LibraryFixture.h"
#include "platform/forms/TextLimit.h"
#include "platform/forms/testing/KeyboardRound.h"
#include "platform/forms/testing/Typing.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>

namespace {

using DialogTest = WindowTest;

// The next name dialog: its caption and label are recorded, the name typed, and OK or ｷｬﾝｾﾙ pressed.
struct Seen {
    // The values recorded from the last name dialog, read before the typed name replaces
    // startText.
    QString caption, label, startText;
};

class NameDialogTest : public WindowTest {
protected:
    void answer(const QString& name, bool ok = true) {
        dialogs.onModal([this, name, ok](QDialog* d) {
            // The controls are found by object name, so renaming them in the dialog breaks these
            // tests.
            seen = {d->windowTitle(), d->findChild<QLabel*>(u"nameLabel"_s)->text(),
                    d->findChild<QLineEdit*>(u"nameEdit"_s)->text()};
            d->findChild<QLineEdit*>(u"nameEdit"_s)->setText(name);
            d->findChild<QPushButton*>(ok ? u"okButton"_s : u"cancelButton"_s)->click();
            // This is read right after the click. Still visible means the dialog refused to close.
            stayedOpen = d->isVisible();
        });
    }
    Seen seen;
    bool stayedOpen = false;
};

TEST_F(NameDialogTest, CreatingFoldersAndItems) {
    // With the counters at 2 and 5, the new folder gets 3, the items get 4 and 5, and their
    // CONTENT rows get 6 and 7. The counters end at 5 and 7.
    raise(u"C_FOLDER"_s, 2);
    raise(u"CONTENT"_s, 5);
    openLibrary();
    click(u"0"_s);
    answer(u"O'Neil"_s);
    press(u"folder"_s);
    EXPECT_EQ(seen.caption, u"コンテンツフォルダの作成"_s);
    EXPECT_EQ(seen.label, u"フォルダ名"_s);
    EXPECT_EQ(content::current()->mode, content::Mode::NewFolder);
    // After a create nothing is chosen, so only the last button is enabled.
    EXPECT_EQ(enabled(), u"0000000001"_s);

    click(u"3"_s);
    answer(u"ご案内"_s);
    press(u"add"_s);
    EXPECT_EQ(seen.caption, u"コンテンツBOXの作成"_s);
    EXPECT_EQ(seen.label, u"コンテンツ名"_s);
    click(u"0"_s);
    answer(u"直下"_s);
    press(u"add"_s);

    // A folder's CONTENT_NO is 0. Item 4 lies under folder 3, and item 5 lies at the root because
    // node 0 was clicked.
    EXPECT_EQ(nodes(), u"3<0:F O'Neil/0 4<3:C ご案内/6 5<0:C 直下/7"_s);
    EXPECT_EQ(shape(), u"0:コンテンツ書庫(0)[3:O'Neil(0)[4:ご案内()] 5:直下()]"_s);
    EXPECT_EQ(counter(u"C_FOLDER"_s), 5);
    EXPECT_EQ(counter(u"CONTENT"_s), 7);
    // A new item's CREATE_DATE is today's date written as yyyy/MM/dd.
    EXPECT_EQ(column(6, u"CREATE_DATE"_s).toString(), QDate::currentDate().toString(u"yyyy/MM/dd"_s));
    EXPECT_TRUE(column(6, u"TEXT_CONTENT"_s).isNull());
    EXPECT_EQ(enabled(), u"0000000001"_s);
}

TEST_F(NameDialogTest, AfterACreateTheTreeShowsNothingChosenAsItsButtonsSay) {
    addFolder(1, 0, u"F"_s);
    content* w = openLibrary();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    EXPECT_EQ(QApplication::focusWidget(), w->contentTree);
    // The library opens with focus in the tree and nothing chosen.
    EXPECT_TRUE(formstesting::showsNothingChosen(w->contentTree));
    const auto buttonOf = [w](const QString& key) { return w->toolBar->widgetForAction(w->button(key)); };
    // Tab only reaches the enabled buttons, folder and close.
    EXPECT_EQ(formstesting::tabRound(w->contentTree), (QList<QWidget*>{buttonOf(u"folder"_s), buttonOf(u"close"_s)}));

    click(u"1"_s);
    answer(u"G"_s);
    buttonOf(u"folder"_s)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(buttonOf(u"folder"_s), Qt::Key_Return);  // the keyboard creates as a click does
    EXPECT_EQ(seen.caption, u"コンテンツフォルダの作成"_s);
    EXPECT_EQ(shape(), u"0:コンテンツ書庫(0)[1:F(0)[2:G(0)]]"_s);
    EXPECT_EQ(enabled(), u"0000000001"_s);
    EXPECT_TRUE(formstesting::showsNothingChosen(w->contentTree));

    click(u"2"_s);
    EXPECT_EQ(w->contentTree->selectedNode(), node(u"2"_s));
    // Choosing the new folder enables the buttons that apply to a folder.
    EXPECT_EQ(enabled(), u"1110100001"_s);
}

TEST_F(NameDialogTest, NameChecks) {
    openLibrary();
    const struct {
        const char* button;
        QString name;
        QString message;
    } refused[] = {
        {"folder", QString(), u"コンテンツフォルダ名が必須です。"_s},
        {"add", QString(), u"コンテンツ名は必須です。"_s},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.button);
        messages.clear();
        click(u"0"_s);
        answer(r.name);
        press(QString::fromLatin1(r.button));
        EXPECT_EQ(messages.texts(), QStringList{r.message});
        EXPECT_TRUE(stayedOpen);
    }
    // No refused attempt wrote a row.
    EXPECT_EQ(nodes(), QString());

    // The box takes what C_FOLDER_NAME holds, characters counted as the table counts them: typing past it
    // keeps 100, and those are stored.
    messages.clear();
    // U+20BB7 lies outside the Basic Multilingual Plane and takes two UTF-16 units in a QString.
    // Counted as one character, 100 of them are 200 QChar units, and all are kept.
    const QString wide = u"\U00020BB7"_s;
    const struct {
        const char* button;
        QString typed;
        QString stored;
    } typedPast[] = {
        {"add", QString(110, u'長'), u"1<0:C "_s + QString(100, u'長') + u"/1"_s},
        {"folder", wide.repeated(110), u"2<0:F "_s + wide.repeated(100) + u"/0"_s},
    };
    QStringList stored;
    for (const auto& k : typedPast) {
        click(u"0"_s);
        dialogs.onModal([&](QDialog* d) {
            auto* name = d->findChild<QLineEdit*>(u"nameEdit"_s);
            EXPECT_EQ(forms::lengthLimit(name), 100);
            // The text is typed key by key, so the length limit applies as it would to a user,
            // rather than through setText.
            formstesting::typeText(name, k.typed);
            d->findChild<QPushButton*>(u"okButton"_s)->click();
        });
        press(QString::fromLatin1(k.button));
        stored << k.stored;
        EXPECT_EQ(nodes(), stored.join(u' ')) << k.button;
    }
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(NameDialogTest, CancelWritesNothing) {
    openLibrary();
    click(u"0"_s);
    // The name is typed, but ｷｬﾝｾﾙ is pressed.
    answer(u"x"_s, false);
    press(u"add"_s);
    EXPECT_EQ(nodes(), QString());
    // The CONTENT counter is not advanced by a cancelled create.
    EXPECT_EQ(counter(u"CONTENT"_s), 0);
    EXPECT_EQ(enabled(), u"0000000001"_s);
}

TEST_F(NameDialogTest, RenamingKeepsTheKindSuffix) {
    addFolder(1, 0, u"F"_s);
    addItem(2, 1, u"notice"_s, 7, {u"t"_s, u"<p>"_s});
    openLibrary();
    click(u"2"_s);
    answer(u"news"_s);
    press(u"update"_s);
    EXPECT_EQ(seen.caption, u"コンテンツBOX名の変更"_s);
    EXPECT_EQ(seen.startText, u"notice"_s);
    // An item's label keeps its kind suffix after a rename; this item has text and HTML, so the
    // suffix is [テキスト/HTML].
    EXPECT_EQ(tree::TreeView::text(node(u"2"_s)), u"news[テキスト/HTML]"_s);

    click(u"1"_s);
    answer(u"G"_s);
    press(u"update"_s);
    EXPECT_EQ(seen.caption, u"コンテンツフォルダの変更"_s);
    EXPECT_EQ(seen.startText, u"F"_s);
    // A folder's label is its bare name.
    EXPECT_EQ(tree::TreeView::text(node(u"1"_s)), u"G"_s);
    EXPECT_EQ(nodes(), u"1<0:F G/0 2<1:C news/7"_s);
}

TEST_F(NameDialogTest, AFailingStatementKeepsTheDialogOpen) {
    openLibrary();
    // With the counter row gone, taking a new number fails, so the create statement fails.
    c.execute(u"DELETE FROM SEQNO"_s);
    click(u"0"_s);
    answer(u"x"_s);
    press(u"folder"_s);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith(u"異常な状態が発生しました"_s));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(shape(), u"0:コンテンツ書庫(0)"_s);
    // The failure leaves no transaction open on the library's connection.
    EXPECT_EQ(content::current()->conn.transactionLevel(), 0);
}

class DeleteDialogTest : public WindowTest {
protected:
    // Opens the deletion dialog on item key and runs script on it.
    void deleteItem(const QString& key, std::function<void(QDialog*)> script) {
        // The item is clicked first, the script is registered, and only then is del pressed, which
        // opens the modal.
        click(key);
        dialogs.onModal(std::move(script));
        press(u"del"_s);
    }
    // The control is clicked by object name, whether it is a radio button, a check box or a push
    // button.
    static void choose(QDialog* d, const QString& name) { d->findChild<QAbstractButton*>(name)->click(); }
};

TEST_F(DeleteDialogTest, DeletingTheWholeItem) {
    const QString doc = writeFile(contentfiles::wordFolder() + u"/1.doc"_s, "w");
    addItem(1, 0, u"A"_s, 7, {u"t"_s, {}, doc});
    addItem(2, 0, u"B"_s, 8, {u"t"_s});
    openLibrary();
    // The confirmation is answered Cancel, so this first deletion removes nothing.
    messages.answer(forms::Answer::Cancel);
    deleteItem(u"1"_s, [](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), u"削除方法選択"_s);
        EXPECT_TRUE(d->findChild<QRadioButton*>(u"wholeItemOption"_s)->isChecked());
        choose(d, u"okButton"_s);
    });
    // The whole-item choice asks this one question before it deletes anything.
    EXPECT_EQ(messages.texts(), QStringList{u"削除してもよろしいですか"_s});
    EXPECT_EQ(nodes(), u"1<0:C A/7 2<0:C B/8"_s);
    EXPECT_EQ(enabled(), u"0000000001"_s);

    deleteItem(u"1"_s, [](QDialog* d) { choose(d, u"okButton"_s); });
    EXPECT_EQ(nodes(), u"2<0:C B/8"_s);
    EXPECT_EQ(contentNumbers(), QList<int>{8});
    // Deleting the item also removes its document file from the word folder.
    EXPECT_FALSE(QFile::exists(doc));
    EXPECT_EQ(shape(), u"0:コンテンツ書庫(0)[2:B[テキスト](8)]"_s);
}

TEST_F(DeleteDialogTest, ClearingParts) {
    addItem(1, 0, u"A"_s, 7, {u"t"_s, u"<p>"_s});
    addItem(2, 0, u"B"_s, 8, {u"t"_s});
    openLibrary();
    deleteItem(u"2"_s, [](QDialog* d) {
        choose(d, u"partsOption"_s);
        // Only the check boxes for parts the item has are enabled; B has only text.
        EXPECT_TRUE(d->findChild<QCheckBox*>(u"textPartCheck"_s)->isEnabled());
        EXPECT_FALSE(d->findChild<QCheckBox*>(u"htmlPartCheck"_s)->isEnabled());
        EXPECT_FALSE(d->findChild<QCheckBox*>(u"docPartCheck"_s)->isEnabled());
        choose(d, u"okButton"_s);  // nothing ticked: nothing runs
    });
    EXPECT_EQ(column(8, u"TEXT_CONTENT"_s).toString(), u"t"_s);

    deleteItem(u"1"_s, [](QDialog* d) {
        choose(d, u"partsOption"_s);
        choose(d, u"textPartCheck"_s);
        choose(d, u"okButton"_s);
    });
    // Clearing parts asks no confirmation.
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(column(7, u"TEXT_CONTENT"_s).toString(), QString());
    EXPECT_EQ(column(7, u"HTML_CONTENT"_s).toString(), u"<p>"_s);
    // With only its HTML left, A's label changes from its earlier suffix to [HTML].
    EXPECT_EQ(shape(), u"0:コンテンツ書庫(0)[1:A[HTML](7) 2:B[テキスト](8)]"_s);
}

TEST_F(DeleteDialogTest, CancelDeletesNothing) {
    addItem(1, 0, u"A"_s, 7, {u"t"_s});
    openLibrary();
    deleteItem(u"1"_s, [](QDialog* d) { choose(d, u"cancelButton"_s); });
    EXPECT_TRUE(messages.texts().isEmpty());
    // Cancel in the choice dialog ends the deletion before any confirmation is asked.
    EXPECT_EQ(nodes(), u"1<0:C A/7"_s);
    EXPECT_EQ(enabled(), u"0000000001"_s);
}

}  // namespace
