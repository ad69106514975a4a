/*
 * Drives the content library command from the main window against a book holding condition folder
 * 1, which points to condition set 7. When the library opens, the main window is hidden. The
 * library receives the main window's connection string, an SQL string and the questionnaire
 * address read from SETENV. The SQL is the whole ADDRESS table, or the chosen folder's condition
 * when one is clicked. Closing the library and running deferred deletions clears
 * content::current() and shows the main window again. The preview command is checked through the
 * mail preview dialog, installed with useMailPreview and reset afterwards.
 */
#include "addressbook/SelectionSql.h"
#include "addressbook/basCommon.h"
#include "lm_contentedit/MailPreview.h"
#include "lm_contentedit/content.h"
#include "lm_mailview/lm_mailviewFrom.h"
#include "lumaro/MailPreviewLink.h"
#include "lumaro/tests/MainWindowFixture.h"

#include <QTest>
#include <QPushButton>
#include <QTextEdit>

#include <QAction>
#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace {

// The content library command on a book with one condition set (folder 1, set 7: NAME1 contains 山).
class ContentTest : public MainWindowTest {
protected:
    // The folder and condition rows are written through a separate connection that is released at
    // the end of its block. Only then does OpenDatabase run, so the main window loads a book that
    // already holds them.
    void SetUp() override {
        MainWindowTest::SetUp();
        path = makeBook(u"content.lmdb"_s);
        {
            db::Connection c(basCommon::MakeConnectString(path));
            c.execute(u"INSERT INTO FOLDER (FOLDER_NO, P_FOLDER_NO, FOLDER_NAME, SELECT_NO) VALUES (1, 0, '条件', 7)"_s);
            c.execute(u"INSERT INTO SELECT_COND (SELECT_NO, SNO, FIELD_ID, USE_TYPE, S_METHOD, S_VAL) "
                      u"VALUES (7, 1, 'NAME1', 'S', '1', '山')"_s);
        }
        window->OpenDatabase(path);
    }
    void TearDown() override {
        // The library is closed and its deferred deletion run before the base teardown, so no
        // library window outlives the test.
        if (content* library = content::current()) library->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MainWindowTest::TearDown();
    }
    // Writes the questionnaire address into the SETENV row with code 00000000. A null QVariant
    // stores NULL, which the second test expects to reach the library as an empty CgiAddress.
    void setEnqSite(const QVariant& site) {
        program::BaseConn->execute(u"UPDATE SETENV SET ENQ_SITE = ? WHERE ENV_CODE = '00000000'"_s, {site});
    }
    QString path;
};

// With no folder chosen, the library gets the whole ADDRESS table and the address set above.
TEST_F(ContentTest, TheLibraryOpensOverTheHiddenMainWindow) {
    setEnqSite(u"https://enq.example/cgi-bin/enq.cgi"_s);
    window->menuItem(u"mnuContentBookbox"_s)->trigger();
    content* library = content::current();
    ASSERT_NE(library, nullptr);
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(library->isVisible());
    EXPECT_EQ(library->connect_db_string, window->db.ConnectionString);
    EXPECT_EQ(library->content_sql_string, u"SELECT * FROM ADDRESS"_s);
    EXPECT_EQ(library->CgiAddress, u"https://enq.example/cgi-bin/enq.cgi"_s);

    library->button(u"close"_s)->trigger();
    // The library is deleted only when posted DeferredDelete events run, so current() is checked
    // after sendPostedEvents.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(content::current(), nullptr);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(ContentTest, TheLibraryGetsTheChosenConditionAndNoQuestionnaireAddress) {
    setEnqSite(QVariant());
    // Clicking folder 1 chooses condition set 7, so the SQL equals what MakeTargetSql builds for
    // set 7. The S_VAL 山 with S_METHOD '1' appears as a contains match, LIKE '%山%'.
    window->NodeClick(window->tvTreeView->node(u"1"_s));
    window->toolbarClick(u"Content"_s);
    content* library = content::current();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->CgiAddress, QString());
    EXPECT_EQ(library->content_sql_string, basCommon::MakeTargetSql(window->db.ConnectionString, 7, 0, 0));
    EXPECT_TRUE(library->content_sql_string.startsWith(u"SELECT * FROM ADDRESS WHERE"_s));
    EXPECT_TRUE(library->content_sql_string.contains(u"NAME1 LIKE '%山%'"_s));
}

// Content 12 in content folder 1 holds a merge field. Previewing it against address 5 must show
// the field replaced by that address's NAME1.
TEST_F(ContentTest, ThePreviewCommandShowsTheMergedMail) {
    {
        db::Connection c(basCommon::MakeConnectString(path));
        c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, NAME1) VALUES (5, '山本')"_s);
        c.execute(u"INSERT INTO C_FOLDER VALUES (1, 0, 'C', 'お知らせ', 12)"_s);
        c.execute(u"INSERT INTO CONTENT (CONTENT_NO, TEXT_CONTENT, ATTACH_NO, CREATE_DATE) "
                  u"VALUES (12, '{{姓}}様', 0, '2026/01/02')"_s);
    }
    window->menuItem(u"mnuContentBookbox"_s)->trigger();
    content* library = content::current();
    ASSERT_NE(library, nullptr);
    tree::Node* item = library->contentTree->node(u"1"_s);
    library->contentTree->scrollToItem(item);
    QTest::mouseClick(library->contentTree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      library->contentTree->visualItemRect(item).center());
    useMailPreview();  // as the program's start does
    QString shown;
    dialogs.onModal([&](QDialog* d) {
        auto* preview = qobject_cast<lm_mailviewFrom*>(d);
        ASSERT_NE(preview, nullptr);
        shown = preview->textView->toPlainText();
        preview->closeButton->click();
    });
    library->button(u"preview"_s)->trigger();
    // The preview command shows exactly one modal, the preview window, which the handler closes.
    EXPECT_EQ(dialogs.modalsShown(), 1);
    // The preview factory is reset right after the command so the one installed by useMailPreview
    // does not carry into later tests.
    mailpreview::setFactory({});
    EXPECT_EQ(shown, u"山本様"_s);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
}

}  // namespace
