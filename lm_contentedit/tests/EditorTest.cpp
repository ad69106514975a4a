#include "addressbook/NamedFile.h"
#include "lm_merge/lm_merge.h"
#include "lm_contentedit/tests/ContentEditorFixture.h"
#include "platform/db/testing/HeldLocks.h"
#include "platform/files/testing/FifoWatchdog.h"
#include "platform/files/testing/UnfitFiles.h"
#include "platform/forms/TitleWidth.h"
#include "platform/forms/testing/EnterProbe.h"
#include "platform/forms/testing/KeyboardRound.h"
#include "platform/text/Cp932.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QInputMethodEvent>
#include <QScreen>
#include <QTest>
#include <QTextCursor>
#include <QToolBar>
#include <QToolButton>
#include <QtTest/qtestspontaneevent.h>

namespace {

// The modes of the editor: the button that opens it, its caption, the column it edits and the other one.
struct Mode {
    const char16_t* button;
    const char16_t* caption;
    const char16_t* column;
    const char16_t* other;
    bool attach;
    const char16_t* suffix;  // the item's label suffix once saved
};
const Mode kModes[] = {
    {u"text", u"テキストコンテンツの作成", u"TEXT_CONTENT", u"HTML_CONTENT", true, u"[テキスト/HTML]"},
    {u"html", u"HTMLコンテンツの作成", u"HTML_CONTENT", u"TEXT_CONTENT", false, u"[テキスト/HTML]"},
};

// Long text with quotes, keyword fragments, kanji, half-width katakana and line breaks.
QString longText() {
    QString s;
    for (int i = 0; s.size() <= 40000; ++i)
        s += u"%1行目 O'Neil \"様\" {{氏名}} {{未完 }} ｶﾅ ①\r\n<p class='x'>&amp;</p>\r\n"_s.arg(i);
    return s;
}

TEST_F(EditorTest, EditingAndSavingEachPart) {
    for (const Mode& m : kModes) {
        const QString part = QString::fromUtf16(m.column), other = QString::fromUtf16(m.other);
        c.execute(u"DELETE FROM C_FOLDER"_s);
        c.execute(u"DELETE FROM CONTENT"_s);
        addItem(2, 0, u"案内"_s, 7, {u"古い本文"_s, u"<p>古い</p>"_s});
        contenttext* e = openEditor(u"2"_s, QString::fromUtf16(m.button));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->windowTitle(), QString::fromUtf16(m.caption));
        EXPECT_EQ(e->attachButton->isEnabled(), m.attach);
        EXPECT_EQ(e->text(), part == u"TEXT_CONTENT"_s ? u"古い本文"_s : u"<p>古い</p>"_s);
        EXPECT_FALSE(content::current()->isVisible());
        ASSERT_NE(palette(), nullptr);
        EXPECT_TRUE(palette()->isVisible());

        const QString text = longText();
        ASSERT_GT(text.size(), 40000);
        e->textEdit->setPlainText(text);
        e->okButton->trigger();
        closed();
        EXPECT_EQ(contenttext::current(), nullptr);
        EXPECT_EQ(palette(), nullptr);
        EXPECT_TRUE(messages.texts().isEmpty());
        EXPECT_EQ(column(7, part).toString(), text);
        EXPECT_EQ(column(7, other).toString(), part == u"TEXT_CONTENT"_s ? u"<p>古い</p>"_s : u"古い本文"_s);
        EXPECT_EQ(column(7, u"UPDATE_DATE"_s).toString(), QDate::currentDate().toString(u"yyyy/MM/dd"_s));
        EXPECT_EQ(content::current()->conn.transactionLevel(), 0);
        EXPECT_TRUE(content::current()->isVisible());
        EXPECT_EQ(enabled(), u"0000000001"_s);  // rebuilt, and nothing is chosen
        EXPECT_EQ(tree::TreeView::text(node(u"2"_s)), u"案内"_s + QString::fromUtf16(m.suffix));

        // Opened again, the stored text comes back whole.
        e = openEditor(u"2"_s, QString::fromUtf16(m.button));
        EXPECT_EQ(e->text(), text);
        e->cancelButton->trigger();
        closed();
    }
}

// The palettes stand above the text editor: a click in its text never hides them.
TEST_F(EditorTest, ThePalettesAreToolWindowsOfTheEditor) {
    addItem(2, 0, u"案内"_s, 7);
    contenttext* e = openEditor(u"2"_s);
    ASSERT_NE(e, nullptr);
    expectKeptAbove(palette(), e->windowHandle());
    expectKeptAbove(substitutions(), e->windowHandle());
    // Typing stays in the editor.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == e; }));
}

TEST_F(EditorTest, CancelAndTheCloseBoxLeaveTheRowAsItWas) {
    addItem(2, 0, u"案内"_s, 7, {u"本文"_s});
    for (const bool closeBox : {false, true}) {
        contenttext* e = openEditor(u"2"_s);
        e->textEdit->setPlainText(u"書き換え"_s);
        if (closeBox)
            e->close();
        else
            e->cancelButton->trigger();
        closed();
        EXPECT_EQ(contenttext::current(), nullptr);
        EXPECT_EQ(column(7, u"TEXT_CONTENT"_s).toString(), u"本文"_s);
        EXPECT_TRUE(column(7, u"UPDATE_DATE"_s).isNull());
        EXPECT_EQ(content::current()->conn.transactionLevel(), 0);
        EXPECT_TRUE(content::current()->isVisible());
    }
    // The editor's transaction is over: another connection writes at once.
    EXPECT_EQ(c.execute(u"UPDATE CONTENT SET TEXT_CONTENT = 'x' WHERE CONTENT_NO = 7"_s), 1);
}

TEST_F(EditorTest, AnEmptyTextIsRefusedAndBlanksAreSaved) {
    addItem(2, 0, u"案内"_s, 7);
    contenttext* e = openEditor(u"2"_s);
    EXPECT_EQ(e->text(), QString());
    e->okButton->trigger();
    EXPECT_EQ(messages.texts(), QStringList{u"コンテンツ内容が入力されていません"_s});
    EXPECT_EQ(contenttext::current(), e);
    EXPECT_TRUE(column(7, u"TEXT_CONTENT"_s).isNull());
    EXPECT_EQ(content::current()->conn.transactionLevel(), 1);

    e->textEdit->setPlainText(u" \n "_s);
    e->okButton->trigger();
    closed();
    EXPECT_EQ(column(7, u"TEXT_CONTENT"_s).toString(), u" \r\n "_s);
}

TEST_F(EditorTest, TabLeadsFromTheTextToTheToolbarWhoseOkSavesByEnter) {
    addItem(2, 0, u"案内"_s, 7);
    contenttext* e = openEditor(u"2"_s);
    e->activateWindow();  // the palettes opened after it
    ASSERT_TRUE(QTest::qWaitForWindowActive(e));
    e->textEdit->setFocus();
    e->textEdit->setPlainText(u"本文"_s);
    QList<QWidget*> round = formstesting::tabRound(e->textEdit);
    QList<QWidget*> buttons;
    for (QAction* a : {e->importButton, e->attachButton, e->okButton, e->cancelButton})
        buttons << e->toolBar->widgetForAction(a);
    EXPECT_EQ(round, buttons);
    EXPECT_EQ(e->text(), u"本文"_s);  // no tab was typed
    buttons.at(2)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(buttons.at(2), Qt::Key_Enter, Qt::KeypadModifier);
    closed();
    EXPECT_EQ(column(7, u"TEXT_CONTENT"_s).toString(), u"本文"_s);
}

// Alt+O presses ＯＫ as OK(O) in the wizard; an Alt+letter that nothing takes types nothing.
TEST_F(EditorTest, AltOSavesAndAnAltLetterNothingTakesTypesNothing) {
    addItem(2, 0, u"案内"_s, 7);
    contenttext* e = openEditor(u"2"_s);
    e->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(e));
    e->textEdit->setFocus();
    QTest::keyClicks(e->textEdit, u"memo"_s);
    for (const Qt::Key key : {Qt::Key_X, Qt::Key_C, Qt::Key_1})
        QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_X, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(e->text(), u"memo"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::AltModifier);
    closed();
    EXPECT_EQ(column(7, u"TEXT_CONTENT"_s).toString(), u"memo"_s);
}

// Enter where the focus lands on opening each window of the library: the dialogs' OK is their default;
// the editor takes Enter as a line break; the attachment list and the HTML choice press their OK.
TEST_F(EditorTest, EnterOnOpeningEachWindowPressesNothingButOk) {
    addItem(2, 0, u"案内"_s, 7, {u"本文"_s});
    openLibrary();
    QMap<QString, formstesting::EnterSeen> seen;
    const auto see = [&](QDialog* d) {
        seen[d->objectName()] = formstesting::enterSeen(d);
        d->reject();
    };
    for (const QString& command : {u"folder"_s, u"add"_s}) {
        click(u"0"_s);
        dialogs.onModal(see);
        press(command);
    }
    click(u"2"_s);
    dialogs.onModal(see);
    press(u"del"_s);
    click(u"2"_s);
    press(u"html"_s);
    contenthtml* choice = contenthtml::current();
    ASSERT_NE(choice, nullptr);
    seen[choice->objectName()] = formstesting::enterSeen(choice);
    choice->close();
    closed();
    contenttext* e = openEditor(u"2"_s);
    ASSERT_NE(e, nullptr);
    seen[e->objectName()] = formstesting::enterSeen(e);
    dialogs.onModal(see);
    e->attachButton->trigger();
    e->cancelButton->trigger();
    closed();
    const formstesting::EnterRow rows[] = {
        {u"contentfolder"_s, u"okButton"_s, u"okButton"_s},
        {u"contentbox"_s, u"okButton"_s, u"okButton"_s},
        {u"contentdel"_s, u"okButton"_s, u"okButton"_s},
        {u"contenthtml"_s, u"okButton"_s, u"okButton"_s},
        {u"contenttext"_s, {}, {}},
        {u"importfile"_s, u"okButton"_s, u"okButton"_s},
    };
    for (const formstesting::EnterRow& row : rows) formstesting::expectEnter(seen.value(row.window), row);
}

TEST_F(EditorTest, AnItemWhoseRowIsGoneIsNotClosedAsSaved) {
    addItem(2, 0, u"案内"_s, 7);
    c.execute(u"DELETE FROM CONTENT WHERE CONTENT_NO = 7"_s);
    contenttext* e = openEditor(u"2"_s);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->text(), QString());
    e->textEdit->setPlainText(u"大事な文章"_s);
    e->okButton->trigger();
    EXPECT_EQ(messages.texts(), QStringList{u"コンテンツが見つからないため、保存できません。"_s});
    EXPECT_EQ(contenttext::current(), e);
    EXPECT_EQ(e->text(), u"大事な文章"_s);
    e->cancelButton->trigger();
    closed();
    EXPECT_TRUE(contentNumbers().isEmpty());
}

TEST_F(EditorTest, AFileIsReadAsCp932) {
    addItem(2, 0, u"案内"_s, 7, {u"前"_s});
    // Lines as Windows writes them, or ended by LF or CR: the editor's lines end in CR LF.
    const QString expected = u"髙橋様\r\nｶﾌﾞｼｷｶﾞｲｼｬ ルマロ ①②\r\n\"引用\" O'Neil {{氏名}}"_s;
    const QString good = writeFile(dir.filePath(u"in/案内.txt"_s), text::toCp932(expected));
    for (const QString& end : {u"\n"_s, u"\r"_s}) {
        const QString lines = QString(expected).replace(u"\r\n"_s, end);
        const QString other = writeFile(dir.filePath(u"in/other.txt"_s), text::toCp932(lines));
        contenttext* e = openEditor(u"2"_s);
        dialogs.chooseFile(other);
        e->importButton->trigger();
        EXPECT_EQ(e->text(), expected) << end.toUtf8().toHex().toStdString();
        e->cancelButton->trigger();
        closed();
    }
    const QString utf8 = writeFile(dir.filePath(u"in/utf8.txt"_s), u"漢字です"_s.toUtf8());
    contenttext* e = openEditor(u"2"_s);

    dialogs.chooseFile(good);
    e->importButton->trigger();
    EXPECT_EQ(e->text(), expected);
    EXPECT_EQ(dialogs.fileRequests().at(0).filter, u"Text Files(*.txt)|*.txt|All Files(*.*)|*.*"_s);

    // A cancelled dialog, a file in another encoding and a missing file leave the text as it is.
    e->textEdit->appendPlainText(u"追記"_s);
    const QString edited = e->text();
    dialogs.chooseFile(QString());
    e->importButton->trigger();
    dialogs.chooseFile(utf8);
    e->importButton->trigger();
    dialogs.chooseFile(dir.filePath(u"in/none.txt"_s));
    e->importButton->trigger();
    EXPECT_EQ(e->text(), edited);
    ASSERT_EQ(messages.texts().size(), 2);
    EXPECT_TRUE(messages.texts().at(0).startsWith(u"Shift-JISのテキストではないため、読み込めません。"_s));
    EXPECT_TRUE(messages.texts().at(1).startsWith(u"ファイルを読み込めません。"_s));

    // The open book itself is not read, so the engine keeps its locks on it.
    const QString bookFile = dir.filePath(u"c.lmdb"_s);
    messages.clear();
    dialogs.chooseFile(bookFile);
    e->importButton->trigger();
    EXPECT_EQ(e->text(), edited);
    EXPECT_EQ(messages.texts(), QStringList{u"ファイルを読み込めません。\n"_s + bookFile + u"\n使用中です"_s});
    EXPECT_GE(dbtesting::heldLocks(bookFile), 1);
    EXPECT_GE(dbtesting::heldLocks(bookFile + u"-shm"_s), 1);

    dialogs.chooseFile(good);
    e->importButton->trigger();
    e->okButton->trigger();
    closed();
    EXPECT_EQ(column(7, u"TEXT_CONTENT"_s).toString(), expected);
}

// 取込み of what is no regular file, or of more than a mail can carry: refused at once with a message naming the
// file and why, nothing waits on it (a watchdog feeds a FIFO waited on), and the text stays as it was.
TEST_F(EditorTest, AFileThatIsNoFileOrBeyondAMailIsNotTakenIn) {
    addItem(2, 0, u"案内"_s, 7, {u"前"_s});
    const files::testing::UnfitFiles unfit(dir.path(), namedfile::kMailBytes + 1);
    ASSERT_TRUE(unfit.made());
    QList<std::pair<QString, QString>> cases;  // the path, why it is refused
    for (const QString& path : unfit.notRegular()) cases.append({path, u"通常のファイルではありません"_s});
    cases.append({unfit.large, u"18,000,000 バイトを超えています"_s});
    contenttext* e = openEditor(u"2"_s);
    for (const auto& [path, why] : cases) {
        SCOPED_TRACE(path.toStdString());
        messages.clear();
        dialogs.chooseFile(path);
        const files::testing::FifoWatchdog watchdog({unfit.fifo});
        e->importButton->trigger();
        EXPECT_FALSE(watchdog.fired()) << "取込み waited on the FIFO";
        EXPECT_EQ(messages.texts(), QStringList{u"ファイルを読み込めません。\n%1\n%2"_s.arg(path, why)});
        EXPECT_EQ(e->text(), u"前"_s);
    }
}

TEST_F(EditorTest, TheHtmlImportAsksForHtmlFiles) {
    addItem(2, 0, u"案内"_s, 7);
    contenttext* e = openEditor(u"2"_s, u"html"_s);
    dialogs.chooseFile(writeFile(dir.filePath(u"p.htm"_s), text::toCp932(u"<b>ｶﾅ&nbsp;①</b>"_s)));
    e->importButton->trigger();
    EXPECT_EQ(dialogs.fileRequests().at(0).filter, u"HTML Files(*.htm,*.html)|*.htm;*.html|All Files(*.*)|*.*"_s);
    EXPECT_EQ(e->text(), u"<b>ｶﾅ&nbsp;①</b>"_s);
}

// Every character but the line breaks, which come back as CR LF (an earlier version stored LF).
TEST_F(EditorTest, TextKeepsEveryCharacter) {
    const QString stored = u"a\u00a0b\tc\n\nd"_s;  // a no-break space, a tab and an empty line
    addItem(2, 0, u"案内"_s, 7, {stored});
    contenttext* e = openEditor(u"2"_s);
    EXPECT_EQ(e->text(), u"a\u00a0b\tc\r\n\r\nd"_s);
}

// Whatever the font size, the band shows each button's picture with its caption under it, and the text
// starts below the band.
TEST_F(EditorTest, TheBandFitsPicturesAndCaptionsAtAnyFontSize) {
    addItem(2, 0, u"案内"_s, 7, {u"本文"_s});
    contenttext* e = openEditor(u"2"_s);
    ASSERT_NE(e, nullptr);
    for (const int pointSize : {9, 12, 16}) {
        QFont f = e->font();
        f.setPointSize(pointSize);
        e->setFont(f);
        e->resize(e->width() + 1, e->height());  // lays the window out again
        QCoreApplication::processEvents();
        int checked = 0;
        for (QToolButton* b : e->toolBar->findChildren<QToolButton*>()) {
            if (!b->defaultAction()) continue;
            const QFontMetrics metrics(b->font());
            EXPECT_GE(e->toolBar->height(), b->sizeHint().height()) << b->text().toStdString() << " " << pointSize;
            EXPECT_GE(b->height(), b->iconSize().height() + metrics.height())
                << b->text().toStdString() << " " << pointSize;
            ++checked;
        }
        EXPECT_EQ(checked, 4);
        EXPECT_GE(e->textEdit->y(), e->toolBar->geometry().bottom()) << pointSize;
    }
}

// --- The field keyword palette

class PaletteTest : public EditorTest {
protected:
    QListWidgetItem* name(const QString& text) {
        const QList<QListWidgetItem*> found = palette()->fieldList->findItems(text, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    }
    void doubleClick(const QString& text) {
        QListWidget* list = palette()->fieldList;
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(name(text)).center());
    }
    void singleClick(const QString& text) {
        QListWidget* list = palette()->fieldList;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(name(text)).center());
    }
    void placeCaret(int from, int to) {
        QTextCursor cursor = editorText()->textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        editorText()->setTextCursor(cursor);
    }
};

TEST_F(PaletteTest, ListsTheFieldNamesAtTheTopRightOfTheScreen) {
    addItem(2, 0, u"案内"_s, 7);
    openEditor(u"2"_s);
    contentaddress* p = palette();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->windowTitle(), u"ﾃﾞｰﾀﾍﾞｰｽ項目"_s);
    QStringList names;
    for (int i = 0; i < p->fieldList->count(); ++i) names << p->fieldList->item(i)->text();
    QStringList stored;
    for (db::Recordset rs = c.query(u"select field_name from field"_s); !rs.eof(); rs.moveNext()) stored << rs.text(u"FIELD_NAME"_s);
    EXPECT_EQ(names, stored);
    EXPECT_TRUE(names.contains(u"会社名"_s));
    const QRect screen = p->screen()->geometry();
    EXPECT_EQ(p->frameGeometry().right(), screen.right());
    EXPECT_EQ(p->frameGeometry().top(), screen.top() + 10);
    EXPECT_FALSE(p->windowFlags().testFlag(Qt::WindowCloseButtonHint));
}

TEST_F(PaletteTest, ADoubleClickInsertsTheKeywordAtTheCaret) {
    addItem(2, 0, u"案内"_s, 7, {u"拝啓 様"_s});
    for (const char16_t* button : {u"text", u"html"}) {
        openEditor(u"2"_s, QString::fromUtf16(button));
        editorText()->setPlainText(u"拝啓 様"_s);
        placeCaret(3, 3);
        doubleClick(u"会社名"_s);
        EXPECT_EQ(contenttext::current()->text(), u"拝啓 {{会社名}}様"_s);

        placeCaret(0, 2);  // a selection is replaced
        doubleClick(u"氏名"_s);
        EXPECT_EQ(contenttext::current()->text(), u"{{氏名}} {{会社名}}様"_s);

        singleClick(u"〒"_s);  // one click inserts nothing
        EXPECT_EQ(contenttext::current()->text(), u"{{氏名}} {{会社名}}様"_s);

        // A double-click below the names inserts the current one: the name clicked last.
        QListWidget* list = palette()->fieldList;
        placeCaret(0, 0);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, list->viewport()->height() - 3));
        EXPECT_EQ(contenttext::current()->text(), u"{{〒}}{{氏名}} {{会社名}}様"_s);
        contenttext::current()->cancelButton->trigger();
        closed();
    }
    EXPECT_EQ(column(7, u"TEXT_CONTENT"_s).toString(), u"拝啓 様"_s);
}

// The palettes never take the focus from the editor they serve; should the window manager give it to one
// all the same, a double-click hands it back: typing goes on in the text. Their whole titles show.
TEST_F(PaletteTest, TheEditorKeepsTheKeysThroughADoubleClick) {
    addItem(2, 0, u"案内"_s, 7);
    contenttext* e = openEditor(u"2"_s);
    ASSERT_NE(e, nullptr);
    e->activateWindow();
    editorText()->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(e));
    for (QWidget* p : {static_cast<QWidget*>(palette()), static_cast<QWidget*>(substitutions())}) {
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        EXPECT_GE(p->width(), forms::titleBarWidth(*p)) << p->windowTitle().toStdString();
    }
    EXPECT_GE(palette()->fieldList->width(), palette()->width() - 2);
    palette()->setWindowFlag(Qt::WindowDoesNotAcceptFocus, false);  // a window manager that focuses it anyway
    palette()->show();
    palette()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(palette()));
    doubleClick(u"氏名"_s);
    EXPECT_TRUE(QTest::qWaitForWindowActive(e));
    EXPECT_EQ(QApplication::focusWidget(), editorText());
    QTest::keyClicks(QApplication::focusWidget(), u"abc"_s);
    EXPECT_EQ(contenttext::current()->text(), u"{{氏名}}abc"_s);
}

// A letter typed in the editor as a user types it (a keyword from the palette, one typed by keys and the
// input method, Enter between the lines) is stored with the lines of every content, CR LF, and merges line by line:
// for an address without a company the company's line goes with its line break.
TEST_F(PaletteTest, ATypedLetterDropsTheLineOfAKeywordLeftEmpty) {
    c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, NAME1, CO) VALUES (1, '山田', NULL)"_s);
    c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, NAME1, CO) VALUES (2, '佐藤', '株式会社ルマロ')"_s);
    addItem(2, 0, u"案内"_s, 7);
    contenttext* e = openEditor(u"2"_s);
    ASSERT_NE(e, nullptr);
    e->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(e));
    editorText()->setFocus();
    const auto typeJapanese = [&](const QString& committed) {
        QInputMethodEvent composed;
        composed.setCommitString(committed);
        QCoreApplication::sendEvent(QApplication::focusWidget(), &composed);
    };
    doubleClick(u"氏名"_s);
    typeJapanese(u"様"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClicks(QApplication::focusWidget(), u"{{"_s);
    typeJapanese(u"会社名"_s);
    QTest::keyClicks(QApplication::focusWidget(), u"}}"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    typeJapanese(u"以上"_s);
    e->okButton->trigger();
    closed();
    ASSERT_EQ(contenttext::current(), nullptr);

    const QString stored = column(7, u"TEXT_CONTENT"_s).toString();
    EXPECT_EQ(stored, u"{{氏名}}様\r\n{{会社名}}\r\n以上"_s);
    ReplaceText send;
    Email_preview preview;
    EXPECT_EQ(send.lm_merge_Text(book, 1, stored), u"山田様\r\n以上"_s);
    EXPECT_EQ(preview.lm_merge_Text(book, 1, stored), u"山田様\r\n以上"_s);
    EXPECT_EQ(send.lm_merge_Text(book, 2, stored), u"佐藤様\r\n株式会社ルマロ\r\n以上"_s);
    EXPECT_FALSE(send.mergeFailed());
}

TEST_F(PaletteTest, NamesAreInsertedAsTheyStand) {
    c.execute(u"UPDATE FIELD SET FIELD_NAME = '{社}名' WHERE FIELD_ID = 'CO'"_s);
    addItem(2, 0, u"案内"_s, 7);
    openEditor(u"2"_s);
    doubleClick(u"{社}名"_s);
    EXPECT_EQ(contenttext::current()->text(), u"{{{社}名}}"_s);
}

TEST_F(PaletteTest, ModesWithoutAnEditorTakeNothing) {
    addItem(2, 0, u"案内"_s, 7);
    openEditor(u"2"_s);
    using LibraryMode = content::Mode;
    for (const LibraryMode mode :
         {LibraryMode::NewFolder, LibraryMode::Word, LibraryMode::PageEditor, LibraryMode::None}) {
        content::current()->mode = mode;
        doubleClick(u"氏名"_s);
        EXPECT_EQ(contenttext::current()->text(), QString()) << static_cast<int>(mode);
    }
}

TEST_F(PaletteTest, OnlyTheProgramClosesThePalette) {
    addItem(2, 0, u"案内"_s, 7);
    openEditor(u"2"_s);
    contentaddress* p = palette();
    // The window manager's close (close keys, the task list) arrives from the window system: refused.
    QCloseEvent byUser;
    QSpontaneKeyEvent::setSpontaneous(&byUser);
    QCoreApplication::sendEvent(p, &byUser);
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(palette(), p);
}

TEST_F(PaletteTest, TheEndOfTheSessionClosesThePalette) {
    addItem(2, 0, u"案内"_s, 7, {u"本文"_s});
    openEditor(u"2"_s);
    editorText()->setPlainText(u"書きかけ"_s);
    // At log-off the application is told to quit and closes every window; none may hold the quit up.
    QApplication::closeAllWindows();
    closed();
    EXPECT_EQ(palette(), nullptr);
    EXPECT_EQ(contenttext::current(), nullptr);
    EXPECT_EQ(content::current(), nullptr);
    EXPECT_EQ(column(7, u"TEXT_CONTENT"_s).toString(), u"本文"_s);
}

}  // namespace

namespace {

QWidget* topLevel(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) return w;
    return nullptr;
}

TEST_F(PaletteTest, TheEditorOpensActiveWithThePalettesBesideIt) {
    addItem(2, 0, u"案内"_s, 7);
    contenttext* editor = openEditor(u"2"_s);
    ASSERT_NE(editor, nullptr);
    // Typed at once, the text goes into the editor, not into a palette.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == editor; }));
    EXPECT_EQ(QApplication::focusWidget(), editorText());
    QTest::keyClick(QApplication::focusWidget(), 'a');
    EXPECT_EQ(editorText()->toPlainText(), u"a"_s);

    // Both palettes by their frames: the field palette 10 pixels below the top, the substitution one
    // its own height lower, both against the right edge.
    QWidget* substitution = topLevel(u"contentreplace"_s);
    ASSERT_NE(substitution, nullptr);
    const QRect screen = palette()->screen()->geometry();
    EXPECT_EQ(palette()->frameGeometry().topRight(), QPoint(screen.right(), screen.top() + 10));
    EXPECT_EQ(substitution->frameGeometry().topRight(),
              QPoint(screen.right(), screen.top() + 10 + substitution->frameGeometry().height()));
}

TEST_F(EditorTest, TheLibraryComesBackWhereItWasAfterTheEditor) {
    caller.setGeometry(120, 140, 400, 300);
    addItem(2, 0, u"案内"_s, 7);
    content* library = openLibrary();
    // Opened over the window that opened it (hidden for the while).
    EXPECT_LE((library->frameGeometry().center() - caller.frameGeometry().center()).manhattanLength(), 2);
    library->move(30, 40);  // moved by the user
    const QRect before = library->frameGeometry();

    contenttext* editor = openEditor(u"2"_s);
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(library->isVisible());
    EXPECT_LE((editor->frameGeometry().center() - before.center()).manhattanLength(), 2);
    editor->close();
    closed();
    ASSERT_TRUE(library->isVisible());
    EXPECT_EQ(library->frameGeometry(), before);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == library; }));
}

}  // namespace
