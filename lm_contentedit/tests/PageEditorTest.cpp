// The page editor windows and the palettes in the page editor, with the real bridge and editor.
#include "lm_contentedit/EditorStore.h"
#include "lm_contentedit/contenthtml.h"
#include "lm_contentedit/tests/ContentEditorFixture.h"
#include "lm_contentedit/webloomModule.h"
#include "lm_contentedit/wlmtool.h"
#include "platform/forms/TitleWidth.h"
#include "platform/forms/testing/PrivateDisplay.h"
#include "platform/forms/testing/ScreenFrames.h"
#include "substitution/testing/ReplaceRows.h"
#include "platform/text/Cp932.h"

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>


namespace {

// Fixture for the page-editor flow. Each test opens the library and starts the external editor
// through the HTML choice and the tool window. TearDown closes whatever a test leaves open.
class PageEditorTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // The editor gets a runtime folder inside the test's own directory, with owner-only
        // permissions, the 0700 mode that the XDG base directory rules ask of XDG_RUNTIME_DIR.
        runtime = dir.filePath(u"run"_s);
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
    void TearDown() override {
        // The tool and choice windows are closed and the editor module is shut before closed()
        // handles what those closings posted. This holds even when a test failed partway with
        // windows still open.
        if (wlmtool* t = wlmtool::current()) t->close();
        if (contenthtml* d = contenthtml::current()) d->close();
        webloomModule::CloseWebloom();
        closed();
        EditorTest::TearDown();
        // The runtime variable is cleared only after the base teardown, so anything the base class
        // closes still sees it.
        qunsetenv("XDG_RUNTIME_DIR");
    }
    // Opens the library, clicks the item, presses ＨＴＭＬ and chooses the page editor. No event is handled
    // after the tool window opens, so its timer has not fired yet.
    wlmtool* startPageEditor(const QString& itemKey) {
        // An open library is reused, so a test can start the page editor more than once in the
        // same window.
        if (!content::current()) openLibrary();
        click(itemKey);
        press(u"html"_s);
        contenthtml* choice = contenthtml::current();
        EXPECT_NE(choice, nullptr);
        if (!choice) return nullptr;
        // OK is clicked with the option checked by default, which is the page editor option, as
        // TheHtmlCommandAsksHowAndCancelBringsTheLibraryBack checks.
        choice->okButton->click();
        // closed() lets the choice window go first, so wlmtool::current() is read after the tool
        // window has replaced it.
        closed();
        return wlmtool::current();
    }
    // As startPageEditor, then handles what the window posted and waits until its timer has had the stored
    // page opened (one round of events need not reach a timer in a slow build).
    wlmtool* openPageEditor(const QString& itemKey) {
        wlmtool* tool = startPageEditor(itemKey);
        if (!tool) return nullptr;
        QCoreApplication::processEvents();
        // The wait polls for up to 10000 ms. It fails the expectation but still returns the tool,
        // so the caller's later assertions report what went wrong.
        EXPECT_TRUE(QTest::qWaitFor([tool] { return !tool->openTimer.isEnabled(); }, 10000));
        return tool;
    }
    // The page as the editor would write it now.
    QString pageNow() {
        const QString path = dir.filePath(u"now.htm"_s);
        // OutputHtml fails when no editor is running. The marker string then shows up in a failed
        // expectation instead of an empty page.
        if (!webloomModule::OutputHtml(path)) return u"<no editor>"_s;
        // The editor writes its output file in CP932, so the file is decoded from that code page
        // and not from UTF-8.
        return text::fromCp932(readFile(path));
    }
    void doubleClickField(const QString& name) {
        QListWidget* list = palette()->fieldList;
        const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
        // Exactly one list entry must carry the name; otherwise the test stops here instead of
        // double-clicking the wrong entry or none.
        ASSERT_EQ(found.size(), 1);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(found.first()).center());
    }
    // An image, a multimedia and a text definition.
    void definitions() {
        ReplaceRows rows(c);
        // Three root definitions, with result ids 10, 20 and 30 and classes I, M and S.
        // ANewPageIsMadeWithThePalettesAndStoredByFinish expects them to go into the page as an
        // img tag, an embed tag and plain text.
        rows.addRow(1, 0, u"C"_s, u"地図"_s, 10);
        rows.addRow(2, 0, u"C"_s, u"動画"_s, 20);
        rows.addRow(3, 0, u"C"_s, u"挨拶"_s, 30);
        rows.addResult(10, 1, u"I"_s);
        rows.addResult(20, 2, u"M"_s);
        rows.addResult(30, 3, u"S"_s);
    }
    QString storedPage(const QString& body) {
        // The file holds a header line, an empty questionnaire line, a blank line, and then the
        // page in UTF-8, with the body inside one paragraph. Its fixed name in pageFolder is what
        // the stored-page tests compare the folder listing against.
        return writeFile(contentfiles::pageFolder() + u"/20260101000000.wlm"_s,
                         "WEBLOOM 1\nquestionnaire: \n\n<html><body><p>" + body.toUtf8() + "</p></body></html>");
    }

    QString runtime;
};

// The X11 window a window is transient for, as the X server has it (xprop); 0 for none.
quint64 transientFor(const QWidget* w) {
    QProcess xprop;
    // xprop is asked only for the WM_TRANSIENT_FOR property of the widget's native window.
    xprop.start(u"xprop"_s, {u"-id"_s, QString::number(w->winId()), u"WM_TRANSIENT_FOR"_s});
    // The wait is capped at 5 s. If xprop is absent, times out or finds no property, the output
    // lacks the matched phrase and 0 is returned.
    xprop.waitForFinished(5000);
    const QString said = QString::fromLatin1(xprop.readAllStandardOutput());
    const QRegularExpressionMatch m = QRegularExpression(u"window id # (0x[0-9a-f]+)"_s).match(said);
    // The id is parsed as hexadecimal with its 0x prefix; base 16 accepts the prefix.
    return m.hasMatch() ? m.captured(1).toULongLong(nullptr, 16) : 0;
}

// The tool window and the palettes stand in a column at the right edge of the screen, above the page editor:
// under X11 (the test below runs this one there) as the tool windows of the editor's own window, so the
// window manager keeps them above it; where another program's window cannot be named (offscreen) on top.
TEST_F(PageEditorTest, TheToolWindowsStandAboveTheEditor) {
    addItem(2, 0, u"案内"_s, 7);
    wlmtool* tool = openPageEditor(u"2"_s);
    ASSERT_NE(tool, nullptr);
    // The native id of the editor's window; 0 means no editor window was found.
    const quint64 editorWindow = webloomModule::WebloomWindow();
    EXPECT_NE(editorWindow, 0u);
    // Under xcb the tool's transient parent must be a QWindow wrapping the editor's native window.
    // Other platforms may leave it null, so that is asserted only under X11.
    const QWindow* editor = tool->windowHandle()->transientParent();
    // "xcb" is the name of Qt's X11 platform plugin.
    const bool x11 = QGuiApplication::platformName() == u"xcb"_s;
    if (x11) {
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->winId(), editorWindow);
    }
    const QRect screen = tool->screen()->geometry();
    // The same checks apply to the field palette, the substitution palette and the tool window.
    for (const QWidget* w : {static_cast<QWidget*>(palette()), static_cast<QWidget*>(substitutions()),
                             static_cast<QWidget*>(tool)}) {
        expectKeptAbove(w, editor);
        EXPECT_GE(w->width(), forms::titleBarWidth(*w)) << w->objectName().toStdString();  // the whole title
        // frameGeometry includes any window-manager frame, so the outer edge, and not the client
        // area, must touch the screen's right edge.
        EXPECT_EQ(w->frameGeometry().right(), screen.right());
        if (x11) {
            EXPECT_EQ(transientFor(w), editorWindow) << w->objectName().toStdString();
        }
    }
    // The substitution palette must end above the tool window's top edge, so the two do not
    // overlap in the column.
    EXPECT_LE(substitutions()->frameGeometry().bottom(), tool->frameGeometry().top());
    if (x11) {
        // Every frame (a window manager's title bar and borders included) on the work area; the palette's
        // top edge 10 pixels below the work area's. The editor takes the screen beside the column, as the
        // word processor would, none of it under a tool window.
        const QRect area = tool->screen()->availableGeometry();
        QList<QRect> column;
        for (const QWidget* w : {static_cast<QWidget*>(palette()), static_cast<QWidget*>(substitutions()),
                                 static_cast<QWidget*>(tool)}) {
            // When a frame is reported, the test waits until the window manager has taken the
            // window, so the frame read next is where the manager placed it.
            if (formstesting::reportedFrame(w->winId()).left() >= 0) {  // a window manager frames it
                EXPECT_TRUE(formstesting::waitUntilManaged(w->winId())) << w->objectName().toStdString();
            }
            // The frames are collected in column order: palette, substitutions, tool.
            column << formstesting::frameOnScreen(w->winId());
            EXPECT_TRUE(area.contains(column.last())) << w->objectName().toStdString() << ' ' << column.last().y();
            EXPECT_EQ(column.last().right(), area.right()) << w->objectName().toStdString();
        }
        EXPECT_EQ(column.first().top(), area.top() + 10);
        // The editor passes when its frame is non-empty and inside the work area, overlaps no
        // column frame, starts at the area's top-left corner, and ends one pixel left of the
        // leftmost column frame. For example, with the area from x 0 to 1919 and the column
        // starting at 1600, page.right() must be 1599. columnLeft starts past the area's right
        // edge, so an empty column would demand the full width.
        const auto besideColumn = [&] {
            const QRect page = formstesting::frameOnScreen(editorWindow);
            if (page.isEmpty() || !area.contains(page)) return false;
            int columnLeft = area.right() + 1;
            for (const QRect& frame : column) {
                if (page.intersects(frame)) return false;
                columnLeft = std::min(columnLeft, frame.left());
            }
            return page.left() == area.left() && page.top() == area.top() && page.right() + 1 == columnLeft;
        };
        // The check is polled for up to 3 seconds. A failure prints the editor frame, the work
        // area size and the column's left edge.
        EXPECT_TRUE(QTest::qWaitFor(besideColumn, 3000)) << formstesting::frameOnScreen(editorWindow).x() << ' '
                                                         << formstesting::frameOnScreen(editorWindow).y() << ' '
                                                         << formstesting::frameOnScreen(editorWindow).width() << "x" << formstesting::frameOnScreen(editorWindow).height() << " area " << area.width() << "x" << area.height() << " col " << column.first().x();
    }
    // Cancel must also take the palettes down, which the last check confirms.
    tool->cancelButton->trigger();
    closed();
    EXPECT_EQ(palette(), nullptr);
}

// The test above in a process of its own on an X server of its own, without a window manager and with one.
TEST_F(PageEditorTest, UnderX11TheToolWindowsAreTheEditorsOwn) {
    // Under xcb the X11 checks already run in TheToolWindowsStandAboveTheEditor itself, so running
    // it again would only repeat them.
    if (QGuiApplication::platformName() == u"xcb"_s) GTEST_SKIP() << "the run under X11 itself";
    // windowManagerMissing returns a reason when the private X server setup cannot run; an empty
    // string means it can.
    if (const QString why = formstesting::PrivateDisplay::windowManagerMissing(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    // The first round has no window manager, so the frame check falls through without waiting; the
    // second round has one, which exercises the waitUntilManaged path.
    for (const bool windowManager : {false, true}) {
        const auto run = formstesting::PrivateDisplay::runTests(u"PageEditorTest.TheToolWindowsStandAboveTheEditor"_s, windowManager);
        // The child process's whole output is printed when it fails, because its own failures are
        // not visible otherwise.
        EXPECT_TRUE(run.passed) << (windowManager ? "with" : "without") << " a window manager:\n" << run.output.toStdString();
    }
}

TEST_F(PageEditorTest, TheHtmlCommandAsksHowAndCancelBringsTheLibraryBack) {
    addItem(2, 0, u"案内"_s, 7, {{}, u"<p>元</p>"_s});
    openLibrary();
    click(u"2"_s);
    press(u"html"_s);
    contenthtml* choice = contenthtml::current();
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->windowTitle(), u"作成方法選択"_s);
    EXPECT_TRUE(choice->webloomOption->isChecked());
    EXPECT_EQ(choice->webloomOption->text(), u"ｳｪﾌﾞﾙｰﾑで作成"_s);
    // The library is hidden while the choice window is up and shown again when the choice is
    // cancelled.
    EXPECT_FALSE(content::current()->isVisible());
    choice->cancelButton->click();
    closed();
    EXPECT_EQ(contenthtml::current(), nullptr);
    EXPECT_TRUE(content::current()->isVisible());
    EXPECT_EQ(content::current()->mode, content::Mode::Html);
    EXPECT_EQ(webloomModule::CloseWebloom(), 0);  // no editor was started
    // Cancelling the choice leaves the row's HTML as it was.
    EXPECT_EQ(column(7, u"HTML_CONTENT"_s).toString(), u"<p>元</p>"_s);
}

// Enter presses OK for the method chosen, or the button with the focus; the window shows its whole title.
TEST_F(PageEditorTest, EnterInTheChoicePressesOkOrTheFocusedButton) {
    addItem(2, 0, u"案内"_s, 7, {{}, u"<p>元</p>"_s});
    openLibrary();
    // In both rounds the tags option is checked, so only the focus decides what Return does. With
    // focus on Cancel it cancels; with focus on the option it confirms, which opens the text
    // editor.
    for (const bool onCancel : {true, false}) {
        SCOPED_TRACE(onCancel);
        click(u"2"_s);
        press(u"html"_s);
        contenthtml* choice = contenthtml::current();
        ASSERT_NE(choice, nullptr);
        // The choice window must be at least as wide as its title bar needs.
        EXPECT_GE(choice->width(), forms::titleBarWidth(*choice));
        choice->tagsOption->setChecked(true);
        QWidget* focus = onCancel ? static_cast<QWidget*>(choice->cancelButton) : choice->tagsOption;
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Return);
        closed();
        EXPECT_EQ(contenthtml::current(), nullptr);
        if (onCancel) {
            EXPECT_EQ(contenttext::current(), nullptr);
            EXPECT_TRUE(content::current()->isVisible());
            // Only the second round goes on to the text editor. The first round ends back at the
            // library, so the next round can click the item again.
            continue;
        }
        contenttext* e = contenttext::current();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->text(), u"<p>元</p>"_s);
        // Cancelling the text editor returns to the library before the loop ends.
        e->cancelButton->trigger();
        closed();
    }
}

TEST_F(PageEditorTest, TagsOpenTheHtmlEditorOnTheHtmlText) {
    addItem(2, 0, u"案内"_s, 7, {{}, u"<p>元</p>"_s});
    contenttext* e = openEditor(u"2"_s, u"html"_s);
    closed();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->windowTitle(), u"HTMLコンテンツの作成"_s);
    EXPECT_EQ(e->text(), u"<p>元</p>"_s);
    // Choosing tags keeps the library in Html mode and opens no choice window and no tool window.
    EXPECT_EQ(content::current()->mode, content::Mode::Html);
    EXPECT_EQ(contenthtml::current(), nullptr);
    EXPECT_EQ(wlmtool::current(), nullptr);
}

TEST_F(PageEditorTest, ANewPageIsMadeWithThePalettesAndStoredByFinish) {
    definitions();
    // The item gets both a text body and old HTML. The text must survive Finish, which only
    // replaces the HTML.
    addItem(2, 0, u"案内"_s, 7, {u"本文"_s, u"<p>古い</p>"_s});
    wlmtool* tool = openPageEditor(u"2"_s);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->windowTitle(), u"ツール"_s);
    // save_flag is 0 for an item with no stored page; AStoredPageIsOpenedAndStoredUnderItsOwnPath
    // sees 2 when a page exists.
    EXPECT_EQ(tool->save_flag, 0);
    EXPECT_EQ(content::current()->mode, content::Mode::PageEditor);
    EXPECT_FALSE(content::current()->isVisible());
    ASSERT_NE(palette(), nullptr);

    // Each insertion lands at the caret and moves it forward. The field gives a placeholder, and
    // the three definitions give an img tag, an embed tag and plain text, in click order.
    doubleClickField(u"氏名"_s);
    clickDefinition(u"1"_s);
    clickDefinition(u"2"_s);
    clickDefinition(u"3"_s);
    const QString page = pageNow();
    EXPECT_TRUE(page.contains(u"{{氏名}}<img src=\"{{地図}}\" /><embed src=\"{{動画}}\" />{{挨拶}}"_s)) << page.toStdString();

    // Finish must write a .wlm and a .htm pair, both named with 14 digits, in pageFolder. It
    // stores the .htm's decoded text as HTML_CONTENT and today's UPDATE_DATE, and leaves
    // TEXT_CONTENT alone.
    tool->finishButton->trigger();
    closed();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u' ').toStdString();
    EXPECT_EQ(wlmtool::current(), nullptr);
    EXPECT_EQ(palette(), nullptr);
    EXPECT_TRUE(content::current()->isVisible());
    EXPECT_EQ(webloomModule::CloseWebloom(), 0);  // the editor closed with the tool window

    const QString wlm = column(7, u"WLM_FILENAME"_s).toString();
    EXPECT_TRUE(QFileInfo(wlm).fileName().contains(QRegularExpression(u"^\\d{14}\\.wlm$"_s))) << wlm.toStdString();
    EXPECT_EQ(QFileInfo(wlm).absolutePath(), contentfiles::pageFolder());
    // The expected listing is the .htm file followed by the .wlm file; filesIn is expected to list
    // exactly these two.
    EXPECT_EQ(filesIn(contentfiles::pageFolder()),
              (QStringList{QFileInfo(wlm).completeBaseName() + u".htm"_s, QFileInfo(wlm).fileName()}));
    const QString html = column(7, u"HTML_CONTENT"_s).toString();
    EXPECT_EQ(html, text::fromCp932(readFile(contentfiles::htmlOutputOf(wlm))));
    EXPECT_TRUE(html.contains(u"{{氏名}}<img src=\"{{地図}}\" /><embed src=\"{{動画}}\" />{{挨拶}}"_s));
    EXPECT_TRUE(html.contains(u"action=\"https://enq.example/cgi\""_s));  // the library's questionnaire address
    EXPECT_EQ(column(7, u"UPDATE_DATE"_s).toDate(), QDate::currentDate());
    EXPECT_EQ(column(7, u"TEXT_CONTENT"_s).toString(), u"本文"_s);
}

TEST_F(PageEditorTest, AStoredPageIsOpenedAndStoredUnderItsOwnPath) {
    const QString wlm = storedPage(u"保存済みの案内"_s);
    addItem(2, 0, u"案内"_s, 7, {{}, u"<p>古い</p>"_s, {}, wlm});
    wlmtool* tool = openPageEditor(u"2"_s);
    ASSERT_NE(tool, nullptr);
    // save_flag is 2 when the item already points at a stored page.
    EXPECT_EQ(tool->save_flag, 2);
    EXPECT_TRUE(pageNow().contains(u"保存済みの案内"_s)) << pageNow().toStdString();
    doubleClickField(u"会社名"_s);
    tool->finishButton->trigger();
    closed();
    EXPECT_EQ(wlmtool::current(), nullptr);
    // The row keeps its own .wlm path; no new name is made.
    EXPECT_EQ(column(7, u"WLM_FILENAME"_s).toString(), wlm);
    EXPECT_TRUE(column(7, u"HTML_CONTENT"_s).toString().contains(u"保存済みの案内{{会社名}}"_s));
    EXPECT_TRUE(QString::fromUtf8(readFile(wlm)).contains(u"保存済みの案内{{会社名}}"_s));
    // The folder holds only the stored page and the .htm written beside it.
    EXPECT_EQ(filesIn(contentfiles::pageFolder()), (QStringList{u"20260101000000.htm"_s, u"20260101000000.wlm"_s}));
}

TEST_F(PageEditorTest, FinishBeforeTheStoredPageWasOpenedOpensItFirst) {
    const QString wlm = storedPage(u"消えてはならない"_s);
    addItem(2, 0, u"案内"_s, 7, {{}, u"<p>古い</p>"_s, {}, wlm});
    wlmtool* tool = startPageEditor(u"2"_s);
    ASSERT_NE(tool, nullptr);
    // The timer must still be pending, so Finish comes before the stored page has been opened.
    ASSERT_TRUE(tool->openTimer.isEnabled());
    tool->finishButton->trigger();
    closed();
    // The stored body must survive in both the row and the file, even though Finish came before
    // the timer.
    EXPECT_TRUE(column(7, u"HTML_CONTENT"_s).toString().contains(u"消えてはならない"_s));
    EXPECT_TRUE(QString::fromUtf8(readFile(wlm)).contains(u"消えてはならない"_s));
}

TEST_F(PageEditorTest, CancelStoresNothingAndClosesTheEditor) {
    addItem(2, 0, u"案内"_s, 7, {{}, u"<p>古い</p>"_s});
    wlmtool* tool = openPageEditor(u"2"_s);
    ASSERT_NE(tool, nullptr);
    doubleClickField(u"氏名"_s);
    tool->cancelButton->trigger();
    closed();
    EXPECT_EQ(wlmtool::current(), nullptr);
    EXPECT_EQ(palette(), nullptr);
    EXPECT_TRUE(content::current()->isVisible());
    EXPECT_EQ(webloomModule::CloseWebloom(), 0);
    EXPECT_EQ(column(7, u"HTML_CONTENT"_s).toString(), u"<p>古い</p>"_s);
    EXPECT_TRUE(column(7, u"WLM_FILENAME"_s).isNull());
    EXPECT_TRUE(filesIn(contentfiles::pageFolder()).isEmpty());
}

TEST_F(PageEditorTest, WhatCannotBeStoredLeavesTheRowAndTheWindowAndSaysWhy) {
    // Each case spoils something after the editor opens and before Finish. It gives the first line
    // of the message expected.
    const struct {
        const char* what;
        std::function<void(db::Connection&)> spoil;
        const char16_t* message;
    } cases[] = {
        {"the editor has gone", [](db::Connection&) { webloomModule::CloseWebloom(); }, u"ウェブルームでページを保存できませんでした。"},
        {"the item has gone", [](db::Connection& rows) { rows.execute(u"DELETE FROM CONTENT"_s); },
         u"コンテンツが見つからないため、保存できません。"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Both tables are emptied, so each round starts with the single item. The second case's
        // deletion would otherwise carry over.
        c.execute(u"DELETE FROM C_FOLDER"_s);
        c.execute(u"DELETE FROM CONTENT"_s);
        addItem(2, 0, u"案内"_s, 7, {{}, u"<p>古い</p>"_s});
        wlmtool* tool = openPageEditor(u"2"_s);
        ASSERT_NE(tool, nullptr);
        // Messages from opening are dropped, so only the message from Finish is checked.
        messages.clear();
        k.spoil(c);
        tool->finishButton->trigger();
        closed();
        // Only the first line of the first message is compared; section splits at line breaks.
        EXPECT_EQ(messages.texts().value(0).section(u'\n', 0, 0), QString::fromUtf16(k.message));
        // A failed Finish keeps the tool window open, so the user can retry or cancel.
        EXPECT_EQ(wlmtool::current(), tool);
        EXPECT_TRUE(column(7, u"WLM_FILENAME"_s).isNull());
        EXPECT_TRUE(filesIn(contentfiles::pageFolder()).isEmpty()) << filesIn(contentfiles::pageFolder()).join(u' ').toStdString();
        // Cancel closes the tool and the editor before the next round opens them again.
        tool->cancelButton->trigger();
        closed();
    }
}

TEST_F(PageEditorTest, AProgramFolderWithQuotesAndWlmInItsName) {
    // The home path contains an apostrophe and a folder name ending in .wlm. Storing must still
    // succeed under home/htmldata/.
    const QString home = dir.filePath(u"O'Neil.wlm/home"_s);
    qputenv("LUMARO_HOME", QFile::encodeName(home));
    addItem(2, 0, u"案内"_s, 7);
    wlmtool* tool = openPageEditor(u"2"_s);
    ASSERT_NE(tool, nullptr);
    // The inserted text also holds an apostrophe, and it must come back unchanged in HTML_CONTENT.
    webloomModule::InsertText(u"It's {{氏名}}"_s);
    tool->finishButton->trigger();
    closed();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u' ').toStdString();
    const QString wlm = column(7, u"WLM_FILENAME"_s).toString();
    EXPECT_TRUE(wlm.startsWith(home + u"/htmldata/"_s)) << wlm.toStdString();
    EXPECT_TRUE(column(7, u"HTML_CONTENT"_s).toString().contains(u"It's {{氏名}}"_s));
}

TEST_F(PageEditorTest, WithoutAnEditorThePalettesInsertNothingAndSayNothing) {
    definitions();
    addItem(2, 0, u"案内"_s, 7);
    wlmtool* tool = openPageEditor(u"2"_s);
    ASSERT_NE(tool, nullptr);
    // The editor is shut while the tool and palettes stay open; palette actions must then insert
    // nothing and show no message.
    webloomModule::CloseWebloom();
    doubleClickField(u"氏名"_s);
    clickDefinition(u"1"_s);
    clickDefinition(u"3"_s);
    EXPECT_TRUE(messages.texts().isEmpty());
}

}  // namespace
