#include "lm_contentedit/WordAutomation.h"
#include "lm_contentedit/contentreplace.h"
#include "lm_contentedit/wordtool.h"
#include "lm_contentedit/tests/ContentEditorFixture.h"
#include "substitution/testing/ReplaceRows.h"
#include "platform/document/testing/FakeOffice.h"
#include "platform/tree/TreeView.h"
#include "platform/document/WordRoutines.h"
#include "platform/forms/testing/PrivateDisplay.h"
#include "platform/forms/testing/ScreenFrames.h"

#include <QDate>
#include <QListWidget>
#include <QScreen>
#include <QtTest/qtestspontaneevent.h>

namespace {

using office::testing::FakeApplication;
using office::testing::FakeDocument;

// The library on a book with fields, the word processor in memory; the test plays its user.
class WordToolTest : public EditorTest {
protected:
    void TearDown() override {
        if (wordtool* t = wordtool::current()) t->close();
        closed();
        WordAutomation() = WordRoutines(u" is running."_s);
        EditorTest::TearDown();
    }
    wordtool* openTool(const QString& itemKey) {
        if (!content::current()) openLibrary();
        click(itemKey);
        press(u"doc"_s);
        return wordtool::current();
    }
    FakeApplication& app() { return *office_.provider().app; }
    std::shared_ptr<FakeDocument> doc(std::size_t i) { return app().all().at(i); }
    static void doubleClickField(const QString& name) {
        QListWidget* list = palette()->fieldList;
        QListWidgetItem* item = list->findItems(name, Qt::MatchExactly).value(0);
        ASSERT_NE(item, nullptr);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(item).center());
    }
    QString wordData() const { return dir.filePath(u"home/worddata"_s); }
    static QString today() { return QDate::currentDate().toString(u"yyyy/MM/dd"_s); }

    office::testing::FakeOfficeScope office_;
};

// Writer is another program: the tool window and the palettes stay on top while it edits, in a column at the
// right edge of the screen, and Writer's window opens on the rest of the screen, not over them.
TEST_F(WordToolTest, TheToolWindowsStayOnTopAndWriterOpensBesideThem) {
    addItem(2, 0, u"案内"_s, 7);
    wordtool* t = openTool(u"2"_s);
    ASSERT_NE(t, nullptr);
    const QList<QWidget*> beside{palette(), substitutions(), t};
    const QRect screen = t->screen()->geometry();
    const QRect area = office_.provider().windowArea;
    EXPECT_FALSE(area.isEmpty());
    EXPECT_TRUE(t->screen()->availableGeometry().contains(area));
    for (QWidget* w : beside) {
        expectKeptAbove(w, nullptr);
        EXPECT_EQ(w->frameGeometry().right(), screen.right()) << w->objectName().toStdString();
        EXPECT_FALSE(area.intersects(w->frameGeometry())) << w->objectName().toStdString();
    }
    // The palettes still count among the program's windows: a box closing while only these show (library
    // and main window hidden) does not end the program.
    EXPECT_TRUE(palette()->testAttribute(Qt::WA_QuitOnClose));
    EXPECT_TRUE(substitutions()->testAttribute(Qt::WA_QuitOnClose));
    // One below the other, the tool window last.
    EXPECT_LE(palette()->frameGeometry().bottom(), substitutions()->frameGeometry().top());
    EXPECT_LE(substitutions()->frameGeometry().bottom(), t->frameGeometry().top());
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == t; }));

    t->cancelButton->trigger();
    closed();
    EXPECT_TRUE(office_.provider().windowArea.isEmpty());  // Writer places its windows itself again
}

TEST_F(WordToolTest, ANewDocumentIsStoredInWorddataAndRecorded) {
    addItem(2, 0, u"案内"_s, 7);
    wordtool* t = openTool(u"2"_s);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->windowTitle(), u"ツール"_s);
    EXPECT_EQ(t->save_flag, 0);
    EXPECT_FALSE(t->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(content::current()->isVisible());
    ASSERT_NE(palette(), nullptr);
    ASSERT_EQ(app().all().size(), 1u);
    EXPECT_TRUE(app().isVisible());

    // A keyword from the palette goes in at the user's cursor, also in place of a selection.
    doubleClickField(u"氏名"_s);
    doc(0)->stories()[0] += u" 様 XX"_s;
    doc(0)->select(u"XX"_s);
    doubleClickField(u"会社名"_s);
    EXPECT_EQ(doc(0)->stories()[0], u"{{氏名}} 様 {{会社名}}"_s);

    t->finishButton->trigger();
    closed();
    EXPECT_EQ(wordtool::current(), nullptr);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    const QStringList files = filesIn(wordData());
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].endsWith(u".doc"_s));
    const QString path = wordData() + u'/' + files[0];
    EXPECT_EQ(readFile(path), u"{{氏名}} 様 {{会社名}}"_s.toUtf8());
    EXPECT_EQ(column(7, u"DOC_FILENAME"_s).toString(), path);
    EXPECT_EQ(column(7, u"UPDATE_DATE"_s).toDate().toString(u"yyyy/MM/dd"_s), today());
    EXPECT_FALSE(app().isRunning());
    EXPECT_TRUE(content::current()->isVisible());
    EXPECT_EQ(palette(), nullptr);
    EXPECT_EQ(enabled(), u"0000000001"_s);
}

TEST_F(WordToolTest, AStoredDocumentIsSavedInPlaceAndTheRowKept) {
    const QString stored = writeFile(dir.filePath(u"mine/letter.doc"_s), "拝啓");
    addItem(2, 0, u"案内"_s, 7, {{}, {}, stored});
    wordtool* t = openTool(u"2"_s);
    EXPECT_EQ(t->save_flag, 2);
    ASSERT_EQ(app().all().size(), 1u);
    EXPECT_EQ(doc(0)->file(), stored);
    doubleClickField(u"氏名"_s);
    t->finishButton->trigger();
    closed();
    EXPECT_EQ(readFile(stored), u"拝啓{{氏名}}"_s.toUtf8());
    EXPECT_EQ(column(7, u"DOC_FILENAME"_s).toString(), stored);
    EXPECT_TRUE(column(7, u"UPDATE_DATE"_s).isNull());
    EXPECT_TRUE(filesIn(wordData()).isEmpty());
    EXPECT_FALSE(app().isRunning());
}

TEST_F(WordToolTest, CancelLeavesFileAndRowAsTheyWere) {
    const QString stored = writeFile(dir.filePath(u"mine/letter.doc"_s), "拝啓");
    addItem(2, 0, u"既存"_s, 7, {{}, {}, stored});
    addItem(3, 0, u"新規"_s, 8);
    for (const QString& key : {u"2"_s, u"3"_s}) {
        wordtool* t = openTool(key);
        doubleClickField(u"氏名"_s);
        t->cancelButton->trigger();
        closed();
        EXPECT_EQ(wordtool::current(), nullptr);
        EXPECT_FALSE(app().isRunning());
    }
    EXPECT_EQ(readFile(stored), QByteArray("拝啓"));
    EXPECT_EQ(column(7, u"DOC_FILENAME"_s).toString(), stored);
    EXPECT_TRUE(column(8, u"DOC_FILENAME"_s).isNull());
    EXPECT_TRUE(filesIn(wordData()).isEmpty());
}

// The user opens a document of their own beside ours and works in it: 終了 stores ours, never theirs.
TEST_F(WordToolTest, FinishStoresTheDocumentItOpenedNotTheActiveOne) {
    const QString theirs = writeFile(dir.filePath(u"mine/private.doc"_s), "私信");
    addItem(2, 0, u"案内"_s, 7);
    wordtool* t = openTool(u"2"_s);
    doc(0)->stories()[0] = u"案内状"_s;
    app().open(theirs);
    doc(1)->stories()[0] = u"私信を書き換えた"_s;
    t->finishButton->trigger();
    closed();
    const QString path = column(7, u"DOC_FILENAME"_s).toString();
    EXPECT_TRUE(path.startsWith(wordData()));
    EXPECT_EQ(readFile(path), u"案内状"_s.toUtf8());
    EXPECT_EQ(readFile(theirs), u"私信"_s.toUtf8());
}

// What the user did meanwhile, and a save that fails: nothing unwritten is ever recorded.
TEST_F(WordToolTest, NothingIsRecordedThatWasNotWritten) {
    struct Case {
        const char* name;
        std::function<void(FakeApplication&, FakeDocument&)> user;
        bool toolStays;
    };
    const Case cases[] = {
        {"quit the word processor", [](FakeApplication& a, FakeDocument&) { a.quitByUser(); }, false},
        {"closed the document", [](FakeApplication&, FakeDocument& d) { d.closeByUser(); }, true},
        {"save fails", [](FakeApplication& a, FakeDocument&) { a.failSave = true; }, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c.execute(u"DELETE FROM C_FOLDER"_s);
        c.execute(u"DELETE FROM CONTENT"_s);
        addItem(2, 0, u"案内"_s, 7);
        messages.clear();
        wordtool* t = openTool(u"2"_s);
        k.user(app(), *app().all().back());
        t->finishButton->trigger();
        closed();
        EXPECT_TRUE(column(7, u"DOC_FILENAME"_s).isNull());
        EXPECT_TRUE(filesIn(wordData()).isEmpty());
        EXPECT_EQ(wordtool::current() != nullptr, k.toolStays);
        if (k.toolStays) {
            ASSERT_EQ(messages.texts().size(), 1);
            EXPECT_TRUE(messages.texts()[0].startsWith(u"文書を保存できませんでした。"_s));
            EXPECT_FALSE(content::current()->isVisible());
            wordtool::current()->cancelButton->trigger();  // ｷｬﾝｾﾙ still ends it
            closed();
            EXPECT_EQ(wordtool::current(), nullptr);
        } else {
            EXPECT_TRUE(messages.texts().isEmpty());
        }
        EXPECT_TRUE(content::current()->isVisible());
    }
}

TEST_F(WordToolTest, AStoredDocumentThatIsGoneStartsANewOne) {
    addItem(2, 0, u"案内"_s, 7, {{}, {}, dir.filePath(u"gone.doc"_s)});
    wordtool* t = openTool(u"2"_s);
    EXPECT_EQ(t->save_flag, 0);
    ASSERT_EQ(app().all().size(), 1u);
    EXPECT_TRUE(doc(0)->file().isEmpty());
}

// A document open already (its path in other letter case) is not opened twice, and is not ours to store.
TEST_F(WordToolTest, ADocumentOpenAlreadyIsToldAndLeftToItsUser) {
    const QString stored = writeFile(dir.filePath(u"mine/Letter.doc"_s), "拝啓");
    addItem(2, 0, u"案内"_s, 7, {{}, {}, dir.filePath(u"mine/LETTER.DOC"_s)});
    office::start()->open(stored);
    app().fake(app().activeDocument())->setModified(true);
    QFile::rename(stored, dir.filePath(u"mine/LETTER.DOC"_s));  // the stored path exists as the row gives it
    wordtool* t = openTool(u"2"_s);
    EXPECT_EQ(messages.texts(), QStringList{dir.filePath(u"mine/LETTER.DOC"_s) + u" is running."_s});
    EXPECT_EQ(app().all().size(), 1u);
    doubleClickField(u"氏名"_s);
    EXPECT_EQ(doc(0)->stories()[0], u"拝啓{{氏名}}"_s);
    t->finishButton->trigger();
    closed();
    // Its unsaved changes were not ours to drop: the word processor was asked to quit with its questions.
    EXPECT_EQ(app().lastQuit, office::Close::AskUser);
    EXPECT_TRUE(doc(0)->isOpen());
}

TEST_F(WordToolTest, WithoutTheWordProcessorTheWindowStandsAndEitherButtonEndsIt) {
    office_.provider().installed = false;
    addItem(2, 0, u"案内"_s, 7);
    wordtool* t = openTool(u"2"_s);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith(u"文書の編集には LibreOffice Writer が必要です。"_s));
    doubleClickField(u"氏名"_s);  // types nothing, tells nothing more
    EXPECT_EQ(messages.texts().size(), 1);
    t->finishButton->trigger();
    closed();
    EXPECT_EQ(wordtool::current(), nullptr);
    EXPECT_TRUE(content::current()->isVisible());
    EXPECT_TRUE(column(7, u"DOC_FILENAME"_s).isNull());
}

TEST_F(WordToolTest, TheLibrarysCloseEndsToolAndWordProcessorAndTheWindowManagerCannot) {
    addItem(2, 0, u"案内"_s, 7);
    wordtool* t = openTool(u"2"_s);
    QCloseEvent byUser;
    QSpontaneKeyEvent::setSpontaneous(&byUser);
    QCoreApplication::sendEvent(t, &byUser);
    EXPECT_EQ(wordtool::current(), t);
    EXPECT_TRUE(t->isVisible());

    content::current()->close();
    closed();
    EXPECT_EQ(wordtool::current(), nullptr);
    EXPECT_EQ(content::current(), nullptr);
    EXPECT_EQ(palette(), nullptr);
    EXPECT_FALSE(app().isRunning());
    EXPECT_TRUE(column(7, u"DOC_FILENAME"_s).isNull());
}

TEST_F(WordToolTest, TheSubstitutionPaletteTypesItsKeywordIntoTheDocument) {
    ReplaceRows rows(c);
    rows.addRow(3, 0, u"C"_s, u"挨拶"_s, 30);
    rows.addResult(30, 3, u"S"_s);
    rows.addResult(31, 3, u"I"_s);  // mixed kinds still go in as the keyword
    addItem(2, 0, u"案内"_s, 7);
    openTool(u"2"_s);
    contentreplace* p = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* r = qobject_cast<contentreplace*>(w); r && r->isVisible()) p = r;
    ASSERT_NE(p, nullptr);
    p->definitionTree->expandAll();
    tree::Node* n = p->definitionTree->node(u"3"_s);
    ASSERT_NE(n, nullptr);
    QTest::mouseClick(p->definitionTree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      p->definitionTree->visualItemRect(n).center());
    EXPECT_EQ(doc(0)->stories()[0], u"{{挨拶}}"_s);
    EXPECT_TRUE(messages.texts().isEmpty());
}

}  // namespace

namespace {

// Once on the installed word processor: a new document written from the palette is stored as Word 97.
class WordToolLoTest : public EditorTest {
protected:
    void SetUp() override {
        try {
            office::start();
        } catch (const office::Error& e) {
            GTEST_SKIP() << "no word processor: " << e.description().toStdString();
        }
        EditorTest::SetUp();
    }
    void TearDown() override {
        if (wordtool* t = wordtool::current()) t->close();
        closed();
        WordAutomation() = WordRoutines(u" is running."_s);
        EditorTest::TearDown();
    }
    // The 文書 command on a new item, in the real word processor.
    wordtool* openTool() {
        addItem(2, 0, u"案内"_s, 7);
        openLibrary();
        click(u"2"_s);
        press(u"doc"_s);
        return wordtool::current();
    }
};

TEST_F(WordToolLoTest, TheKeywordTypedFromThePaletteIsInTheStoredDocument) {
    wordtool* t = openTool();
    ASSERT_NE(t, nullptr);
    QListWidget* list = palette()->fieldList;
    QListWidgetItem* item = list->findItems(u"氏名"_s, Qt::MatchExactly).value(0);
    ASSERT_NE(item, nullptr);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(item).center());
    t->finishButton->trigger();
    closed();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    const QString path = column(7, u"DOC_FILENAME"_s).toString();
    ASSERT_TRUE(path.endsWith(u".doc"_s));
    EXPECT_TRUE(readFile(path).startsWith("\xD0\xCF\x11\xE0"));  // a Word 97 (OLE) file
    auto doc = office::start()->open(path);
    EXPECT_EQ(doc->texts(office::Stories::Body).join(QString()), u"{{氏名}}"_s);
    doc->close(office::Close::Discard);
}

// Writer's window and the windows beside it under a window manager (openbox on a display of the test's
// own): every frame, title bar and borders included, on the work area, and Writer's over none of the tool
// window and the palettes.
TEST_F(WordToolLoTest, UnderAWindowManagerWriterStandsBesideTheToolWindows) {
    if (const QString why = formstesting::PrivateDisplay::windowManagerMissing(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const auto run = formstesting::PrivateDisplay::runTests(u"WordToolLoTest.DISABLED_WriterBesideTheToolWindows"_s, true);
    EXPECT_TRUE(run.passed) << run.output.toStdString();
}

TEST_F(WordToolLoTest, DISABLED_WriterBesideTheToolWindows) {
    wordtool* t = openTool();
    ASSERT_NE(t, nullptr);
    const QRect area = t->screen()->availableGeometry();
    QList<QRect> ours;
    for (const QWidget* w : {static_cast<QWidget*>(palette()), static_cast<QWidget*>(substitutions()),
                             static_cast<QWidget*>(t)}) {
        EXPECT_TRUE(formstesting::waitUntilManaged(w->winId())) << w->objectName().toStdString();
        ours << formstesting::frameOnScreen(w->winId());
        EXPECT_TRUE(area.contains(ours.last())) << w->objectName().toStdString() << ' ' << ours.last().y();
    }
    EXPECT_EQ(ours.first().top(), area.top() + 10);  // the field palette's title bar whole, 10 pixels down
    const QRect writer = formstesting::settledFrameOf(u"LibreOffice Writer"_s);
    EXPECT_TRUE(area.contains(writer)) << writer.x() << ',' << writer.y() << ' ' << writer.width() << 'x' << writer.height();
    for (const QRect& frame : ours) EXPECT_FALSE(writer.intersects(frame));
    t->cancelButton->trigger();
    closed();
}

}  // namespace
