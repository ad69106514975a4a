#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "platform/text/Cp932.h"
#include "webloom/CommandServer.h"
#include "webloom/PageEditor.h"
#include "webloom/PageView.h"
#include "webloomlib/Channel.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace webloomchannel;

namespace {

class PageEditorTest : public ::testing::Test {
protected:
    QString body() { return editor.pageHtml(); }
    PageEditor editor{false};
    CommandServer server{editor};
    forms::ScriptedDialogs dialogs;
    forms::ScriptedMessages messages;
};

TEST_F(PageEditorTest, StartedHiddenItStaysHiddenWhenAskedForward) {
    PageEditor hidden(true);
    CommandServer hiddenServer(hidden);
    EXPECT_TRUE(hiddenServer.run(Show, {}));
    EXPECT_FALSE(hidden.isVisible());
    EXPECT_TRUE(server.run(Show, {}));
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.windowTitle(), u"ウェブルーム"_s);
}

TEST_F(PageEditorTest, CommandsTakeShiftJisTextsUpToTheirNul) {
    EXPECT_TRUE(server.run(InsertText, text::toCp932(u"{{氏名}} 様"_s) + '\0'));
    EXPECT_TRUE(server.run(InsertImage, text::toCp932(u"{{地図}}"_s) + '\0'));
    EXPECT_TRUE(server.run(InsertMedia, text::toCp932(u"{{動画}}"_s) + '\0'));
    EXPECT_TRUE(server.run(QuestionnaireAddress, QByteArray("https://enq.example/\0", 21)));
    EXPECT_FALSE(server.run(99, "x"));
    const QString page = body();
    EXPECT_TRUE(page.contains(u"{{氏名}} 様<img src=\"{{地図}}\" /><embed src=\"{{動画}}\" />"_s)) << page.toStdString();
    EXPECT_TRUE(page.contains(u"action=\"https://enq.example/\""_s));
}

TEST_F(PageEditorTest, TheToolBarWritesHeadingsBoldListsLinksAndTables) {
    editor.page->setPlainText(u"見出し"_s);
    editor.headingBox->setCurrentIndex(1);
    Q_EMIT editor.headingBox->activated(1);
    EXPECT_TRUE(body().contains(u"<h1"_s)) << body().toStdString();

    editor.page->moveCursor(QTextCursor::End);
    editor.page->insertPlainText(u"\n"_s);
    editor.headingBox->setCurrentIndex(0);
    Q_EMIT editor.headingBox->activated(0);
    editor.boldAction->trigger();
    editor.page->insertPlainText(u"太い"_s);
    EXPECT_TRUE(body().contains(u"font-weight:700;\">太い"_s)) << body().toStdString();

    editor.bulletAction->trigger();
    EXPECT_TRUE(body().contains(u"<ul"_s));
    dialogs.enterText(u"https://example.jp/"_s);
    editor.linkAction->trigger();
    EXPECT_TRUE(body().contains(u"<a href=\"https://example.jp/\">"_s)) << body().toStdString();
    dialogs.enterText(u"2x3"_s);
    editor.tableAction->trigger();
    EXPECT_EQ(body().count(u"<td"_s), 6);
}

TEST_F(PageEditorTest, TheSourceViewShowsThePageAndWhatIsTypedThereCounts) {
    editor.insertText(u"{{氏名}}"_s);
    editor.insertMediaObject(u"{{動画}}"_s);
    editor.sourceAction->trigger();
    const QString source = editor.source->toPlainText();
    EXPECT_TRUE(source.contains(u"<embed src=\"{{動画}}\""_s)) << source.toStdString();
    editor.source->setPlainText(QString(source).replace(u"{{氏名}}"_s, u"<b>{{会社名}}</b> 御中"_s));
    editor.sourceAction->trigger();
    EXPECT_TRUE(editor.page->toPlainText().startsWith(u"{{会社名}} 御中"_s));
    EXPECT_TRUE(body().contains(u"<embed src=\"{{動画}}\""_s));

    // A command while the source shows takes the source first.
    editor.sourceAction->trigger();
    editor.source->setPlainText(u"<p>手で書いた</p>"_s);
    editor.insertText(u"{{氏名}}"_s);
    EXPECT_FALSE(editor.sourceAction->isChecked());
    EXPECT_EQ(editor.page->toPlainText(), u"手で書いた{{氏名}}"_s);
}

TEST_F(PageEditorTest, SavedAndOpenedAgainThePageIsTheSame) {
    QTemporaryDir dir;
    editor.insertText(u"ご案内 {{氏名}}"_s);
    editor.insertImageObject(u"{{地図}}"_s);
    editor.setQuestionnaireAddress(u"https://enq.example/"_s);
    const QString page = body();
    ASSERT_TRUE(editor.saveDocument(dir.filePath(u"a.wlm"_s)));
    PageEditor other(false);
    ASSERT_TRUE(other.openDocument(dir.filePath(u"a.wlm"_s)));
    EXPECT_EQ(other.pageHtml(), page);
    CommandServer otherServer(other);
    EXPECT_FALSE(otherServer.run(OpenDocument, QFile::encodeName(dir.filePath(u"none.wlm"_s)) + '\0'));
    EXPECT_TRUE(messages.texts().isEmpty());  // the box comes after the answer
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.texts().value(0).section(u'\n', 0, 0), u"文書を開けません。"_s);
}

}  // namespace
