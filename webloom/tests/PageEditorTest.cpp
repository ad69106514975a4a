/*
 * GoogleTest checks of the editor through its CommandServer, its tool bar actions, keys sent with
 * QTest and its files, mostly by reading pageHtml. The fixture owns an editor and its server along
 * with scripted dialogs and message boxes, which the tests feed with answers before triggering an
 * action that asks. One test without the fixture opens the real dialogs and catches them with
 * whenModalShows.
 */
#include "platform/files/testing/FileContents.h"
#include "platform/files/testing/SmallDisk.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "platform/text/Cp932.h"
#include "webloom/CommandServer.h"
#include "webloom/EditorStart.h"
#include "webloom/PageEditor.h"
#include "webloom/PageView.h"
#include "webloomlib/Channel.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextTable>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace webloomchannel;

namespace {
using files::testing::contentOf;

// Hands the modal dialog of type T that is about to open to read, then closes it; a dialog that never
// shows fails the test instead of leaving its loop waiting.
template <typename T>
void whenModalShows(std::function<void(T*)> read, int triesLeft = 200) {
    // Polls every 10 ms, up to 200 times (about 2 seconds), for the active modal widget; rejecting
    // it after reading ends the dialog's exec so the triggering call returns.
    QTimer::singleShot(10, [read = std::move(read), triesLeft]() mutable {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            read(dialog);
            dialog->reject();
        } else if (triesLeft > 0) {
            whenModalShows<T>(std::move(read), triesLeft - 1);
        } else {
            ADD_FAILURE() << "no dialog showed";
        }
    });
}

// Empty when the dialog has no button box.
QStringList buttonTexts(const QWidget* dialog) {
    QStringList texts;
    if (const auto* box = dialog->findChild<QDialogButtonBox*>())
        for (const QAbstractButton* b : box->buttons()) texts << b->text();
    return texts;
}

class PageEditorTest : public ::testing::Test {
protected:
    QString body() { return editor.pageHtml(); }
    // The editor is declared before the server, which holds a reference to it, so the editor is
    // built first and destroyed last.
    PageEditor editor{false};
    CommandServer server{editor};
    forms::ScriptedDialogs dialogs;
    forms::ScriptedMessages messages;
};

TEST_F(PageEditorTest, StartedHiddenItStaysHiddenWhenAskedForward) {
    PageEditor hidden(true);
    CommandServer hiddenServer(hidden);
    // The command still counts as done, though the window stays hidden.
    EXPECT_TRUE(hiddenServer.run(Show, {}));
    EXPECT_FALSE(hidden.isVisible());
    EXPECT_TRUE(server.run(Show, {}));
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.windowTitle(), u"ウェブルーム"_s);
}

TEST_F(PageEditorTest, CommandsTakeShiftJisTextsUpToTheirNul) {
    // Text arguments arrive as Shift-JIS bytes ending in a NUL.
    EXPECT_TRUE(server.run(InsertText, text::toCp932(u"{{氏名}} 様"_s) + '\0'));
    EXPECT_TRUE(server.run(InsertImage, text::toCp932(u"{{地図}}"_s) + '\0'));
    EXPECT_TRUE(server.run(InsertMedia, text::toCp932(u"{{動画}}"_s) + '\0'));
    // 20 characters plus the NUL: the length 21 keeps the embedded NUL in the array.
    EXPECT_TRUE(server.run(QuestionnaireAddress, QByteArray("https://enq.example/\0", 21)));
    // An unknown code is refused.
    EXPECT_FALSE(server.run(99, "x"));
    const QString page = body();
    EXPECT_TRUE(page.contains(u"{{氏名}} 様<img src=\"{{地図}}\" /><embed src=\"{{動画}}\" />"_s)) << page.toStdString();
    EXPECT_TRUE(page.contains(u"action=\"https://enq.example/\""_s));
}

TEST_F(PageEditorTest, TheToolBarWritesHeadingsBoldListsLinksAndTables) {
    editor.page->setPlainText(u"見出し"_s);
    editor.headingBox->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, so the choice is sent as the box would send it.
    Q_EMIT editor.headingBox->activated(1);
    EXPECT_TRUE(body().contains(u"<h1"_s)) << body().toStdString();

    editor.page->moveCursor(QTextCursor::End);
    // The new paragraph takes the heading's block format with it; choosing body text at index 0
    // clears it before the bold text.
    editor.page->insertPlainText(u"\n"_s);
    editor.headingBox->setCurrentIndex(0);
    Q_EMIT editor.headingBox->activated(0);
    // An empty paragraph has no word to select, so bold goes to the typing format and "太い" comes
    // out at weight 700.
    editor.boldAction->trigger();
    editor.page->insertPlainText(u"太い"_s);
    EXPECT_TRUE(body().contains(u"font-weight:700;\">太い"_s)) << body().toStdString();

    editor.bulletAction->trigger();
    EXPECT_TRUE(body().contains(u"<ul"_s));
    // enterText queues the answer the next text dialog gets.
    dialogs.enterText(u"https://example.jp/"_s);
    editor.linkAction->trigger();
    EXPECT_TRUE(body().contains(u"<a href=\"https://example.jp/\">"_s)) << body().toStdString();
    dialogs.enterText(u"2x3"_s);
    editor.tableAction->trigger();
    // 2 rows of 3 cells make 6 <td>.
    EXPECT_EQ(body().count(u"<td"_s), 6);
}

TEST_F(PageEditorTest, ANewTableTakesTheCaretIntoItsFirstCell) {
    editor.show();
    editor.page->setPlainText(u"前"_s);
    editor.page->moveCursor(QTextCursor::End);
    dialogs.enterText(u"2x3"_s);
    editor.tableAction->trigger();
    QTextTable* table = editor.page->textCursor().currentTable();
    ASSERT_NE(table, nullptr);
    QTest::keyClicks(editor.page, u"ab"_s);
    EXPECT_EQ(table->cellAt(0, 0).firstCursorPosition().block().text(), u"ab"_s);
    // The table goes after "前", which stays the first paragraph.
    EXPECT_EQ(editor.page->document()->firstBlock().text(), u"前"_s);
}

TEST_F(PageEditorTest, TabGoesFromCellToCellAndFromTheLastToANewRow) {
    editor.show();
    // Each case gives the start cell, the direction and whether the first row is one merged cell,
    // then the cell expected and the row count. Forward from (1,1), the last cell, appends a row
    // and ends at (2,0) with 3 rows; back from (0,0) stays put.
    const struct {
        int row, column;
        bool back;
        bool mergedFirstRow;  // the first row's two cells one
        int toRow, toColumn, rows;
    } cases[] = {
        {0, 0, false, false, 0, 1, 2},  {0, 1, false, false, 1, 0, 2}, {1, 1, false, false, 2, 0, 3},
        {1, 0, true, false, 0, 1, 2},   {0, 1, true, false, 0, 0, 2},  {0, 0, true, false, 0, 0, 2},
        {0, 0, false, true, 1, 0, 2},   {1, 0, true, true, 0, 0, 2},
    };
    for (const auto& c : cases) {
        // The case's index tells which case failed.
        SCOPED_TRACE(static_cast<int>(&c - cases));
        editor.page->clear();
        QTextCursor at = editor.page->textCursor();
        QTextTable* table = at.insertTable(2, 2);
        if (c.mergedFirstRow) table->mergeCells(0, 0, 1, 2);
        editor.page->setTextCursor(table->cellAt(c.row, c.column).firstCursorPosition());
        // Shift+Tab arrives as Key_Backtab with Shift held, as keyboards send it.
        if (c.back) QTest::keyClick(editor.page, Qt::Key_Backtab, Qt::ShiftModifier);
        else QTest::keyClick(editor.page, Qt::Key_Tab);
        const QTextTableCell now = table->cellAt(editor.page->textCursor());
        EXPECT_EQ(now.row(), c.toRow);
        EXPECT_EQ(now.column(), c.toColumn);
        EXPECT_EQ(table->rows(), c.rows);
        // A handled Tab types no tab character.
        EXPECT_FALSE(editor.page->toPlainText().contains(u'\t'));
    }
    editor.page->setPlainText(u"表の外"_s);
    editor.page->moveCursor(QTextCursor::End);
    QTest::keyClick(editor.page, Qt::Key_Tab);
    EXPECT_EQ(editor.page->toPlainText(), u"表の外\t"_s);  // outside a table Tab types a tab
}

TEST_F(PageEditorTest, TheSourceViewShowsThePageAndWhatIsTypedThereCounts) {
    editor.insertText(u"{{氏名}}"_s);
    editor.insertMediaObject(u"{{動画}}"_s);
    editor.sourceAction->trigger();
    const QString source = editor.source->toPlainText();
    EXPECT_TRUE(source.contains(u"<embed src=\"{{動画}}\""_s)) << source.toStdString();
    // A keyword in the source is replaced with bold markup; going back to the page parses it in.
    editor.source->setPlainText(QString(source).replace(u"{{氏名}}"_s, u"<b>{{会社名}}</b> 御中"_s));
    editor.sourceAction->trigger();
    EXPECT_TRUE(editor.page->toPlainText().startsWith(u"{{会社名}} 御中"_s));
    EXPECT_TRUE(body().contains(u"<embed src=\"{{動画}}\""_s));

    // A command while the source shows takes the source first.
    editor.sourceAction->trigger();
    editor.source->setPlainText(u"<p>手で書いた</p>"_s);
    editor.insertText(u"{{氏名}}"_s);
    EXPECT_FALSE(editor.sourceAction->isChecked());
    // The hand-written paragraph is parsed in before the keyword is typed at its end.
    EXPECT_EQ(editor.page->toPlainText(), u"手で書いた{{氏名}}"_s);
}

TEST_F(PageEditorTest, SavedAndOpenedAgainThePageIsTheSame) {
    QTemporaryDir dir;
    editor.insertText(u"ご案内 {{氏名}}"_s);
    editor.insertImageObject(u"{{地図}}"_s);
    editor.setQuestionnaireAddress(u"https://enq.example/"_s);
    // Taken before saving; the reopened editor must give the same page HTML, with the form rebuilt
    // from the saved address.
    const QString page = body();
    ASSERT_TRUE(editor.saveDocument(dir.filePath(u"a.wlm"_s)));
    PageEditor other(false);
    ASSERT_TRUE(other.openDocument(dir.filePath(u"a.wlm"_s)));
    EXPECT_EQ(other.pageHtml(), page);
    CommandServer otherServer(other);
    // A missing file fails the command; the error box waits for the event loop and shows after
    // processEvents.
    EXPECT_FALSE(otherServer.run(OpenDocument, QFile::encodeName(dir.filePath(u"none.wlm"_s)) + '\0'));
    EXPECT_TRUE(messages.texts().isEmpty());  // the box comes after the answer
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.texts().value(0).section(u'\n', 0, 0), u"文書を開けません。"_s);
}

// Saved on a disk too full for the page (none left, or a page's room): the save fails and the document and
// the HTML written before stay as they were, byte for byte.
TEST_F(PageEditorTest, ASaveTheDiskCannotTakeKeepsTheFilesAsTheyWere) {
    // A 256 KiB disk; the test is skipped when one cannot be made.
    files::testing::SmallDisk disk(256 * 1024);
    if (!disk.missing().isEmpty()) GTEST_SKIP() << disk.missing().toStdString();
    const QString document = QDir(disk.path()).filePath(u"a.wlm"_s);
    const QString html = QDir(disk.path()).filePath(u"a.html"_s);
    editor.insertText(u"ご案内 {{氏名}}"_s);
    ASSERT_TRUE(editor.saveDocument(document));
    ASSERT_TRUE(editor.writeHtml(html));
    const QByteArray documentBefore = contentOf(document);
    const QByteArray htmlBefore = contentOf(html);
    // 3000 of 長 take 9000 bytes in UTF-8 and 6000 in Shift-JIS, more than the 4096 bytes left in
    // the second round.
    editor.insertText(QString(3000, u'長'));
    for (const qint64 leaving : {0, 4096}) {
        SCOPED_TRACE(leaving);
        disk.empty();
        ASSERT_TRUE(disk.fill(leaving));
        EXPECT_FALSE(editor.saveDocument(document));
        EXPECT_FALSE(editor.writeHtml(html));
        EXPECT_EQ(contentOf(document), documentBefore);
        EXPECT_EQ(contentOf(html), htmlBefore);
    }
}

// The editor's own dialogs (the table's size, the picture file), not the scripted stand-ins, as the program
// starts them.
TEST(PageEditorDialogs, SpeakJapanese) {
    // The translations are loaded first, as main does, so the dialogs' captions come from them.
    prepareEditorApplication();
    PageEditor editor(false);
    editor.show();
    QStringList inputButtons;
    whenModalShows<QInputDialog>([&](QInputDialog* d) { inputButtons = buttonTexts(d); });
    editor.tableAction->trigger();
    EXPECT_EQ(inputButtons, (QStringList{u"OK"_s, u"キャンセル"_s}));

    QStringList fileButtons;
    QString lookIn;
    whenModalShows<QFileDialog>([&](QFileDialog* d) {
        fileButtons = buttonTexts(d);
        if (const auto* label = d->findChild<QLabel*>(u"lookInLabel"_s)) lookIn = label->text();
    });
    editor.imageAction->trigger();
    EXPECT_EQ(fileButtons, (QStringList{u"開く(&O)"_s, u"キャンセル"_s}));
    EXPECT_EQ(lookIn, u"アドレス:"_s);
}

}  // namespace
