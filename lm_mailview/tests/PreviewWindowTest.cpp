#include "addressbook/NamedFile.h"
#include "lm_mailview/tests/PreviewFixture.h"

#include "platform/db/Error.h"
#include "platform/db/testing/HeldLocks.h"
#include "platform/files/testing/FifoWatchdog.h"
#include "platform/files/testing/UnfitFiles.h"
#include "platform/forms/testing/EnterProbe.h"
#include "platform/text/Cp932.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTabWidget>
#include <QTextDocument>

namespace {

class PreviewWindowTest : public PreviewFixture {
protected:
    // The window loaded as Preview loads it, not shown.
    std::unique_ptr<lm_mailviewFrom> load(const QString& sql, int contentNo, const QString& sig = {}) {
        auto w = std::make_unique<lm_mailviewFrom>();
        w->basContentNO = QString::number(contentNo);
        w->basConnStr = book;
        w->basSQL = sql;
        w->basSig = sig;
        w->Load();
        return w;
    }
};

}  // namespace

TEST_F(PreviewWindowTest, ColumnsAreTitledByFieldName) {
    content(1, u"x"_s, QVariant());
    auto w = load(u"SELECT ADDRESS_NO AS address_No, NAME1, NAME2 FROM ADDRESS"_s, 1);
    EXPECT_EQ(w->addressGrid->headerText(0), u"アドレス番号"_s);
    EXPECT_EQ(w->addressGrid->headerText(1), u"姓"_s);
    EXPECT_EQ(w->addressGrid->headerText(2), u"名"_s);
    EXPECT_FALSE(w->addressGrid->colHidden(0));
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(w->windowTitle(), u"メールプレビュー"_s);
    EXPECT_EQ(w->previewTabs->tabText(0), u"テキスト"_s);
    EXPECT_EQ(w->previewTabs->tabText(1), u"HTML"_s);
    EXPECT_EQ(w->previewTabs->currentIndex(), 0);
}

// A yes/no field reads as the book's print words it; an empty one stays empty.
TEST_F(PreviewWindowTest, AYesNoFieldShowsInWords) {
    content(1, u"x"_s, QVariant());
    c.execute(u"UPDATE ADDRESS SET DM = TRUE WHERE ADDRESS_NO = 1"_s);
    c.execute(u"UPDATE ADDRESS SET DM = FALSE WHERE ADDRESS_NO = 40000"_s);
    auto w = load(u"SELECT ADDRESS_NO, DM FROM ADDRESS ORDER BY ADDRESS_NO"_s, 1);
    ASSERT_EQ(w->addressGrid->rows(), 3);
    EXPECT_EQ(w->addressGrid->textMatrix(0, 1), u"はい"_s);
    EXPECT_EQ(w->addressGrid->textMatrix(1, 1), QString());
    EXPECT_EQ(w->addressGrid->textMatrix(2, 1), u"いいえ"_s);
}

TEST_F(PreviewWindowTest, AnUnknownColumnStopsTheTitlesWithOneMessage) {
    content(1, u"x"_s, QVariant());
    // A header holding a quote only fails its look-up: it is bound, never part of the statement.
    auto w = load(u"SELECT ADDRESS_NO, NAME1, 'v' AS [it's], NAME2 FROM ADDRESS"_s, 1);
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown()[0].text, u"Get Title Error"_s);
    EXPECT_EQ(messages.shown()[0].icon, forms::Icon::Exclamation);
    EXPECT_EQ(w->addressGrid->headerText(1), u"姓"_s);
    EXPECT_EQ(w->addressGrid->headerText(2), u"it's"_s);
    EXPECT_EQ(w->addressGrid->headerText(3), u"NAME2"_s);
    // the window works on
    EXPECT_EQ(w->textView->toPlainText(), u"x"_s);
}

TEST_F(PreviewWindowTest, SourcesAndTheirEmptyCases) {
    content(1, QVariant(), u"<p>{{姓}}</p>"_s);    // HTML only
    content(2, u"{{名}}"_s, QVariant());           // text only
    content(3, QVariant(), QVariant());            // neither: only the signature
    const QString sql = u"SELECT * FROM ADDRESS ORDER BY ADDRESS_NO"_s;
    const struct {
        int content;
        QString sig;
        QString text;
        QString page;
    } cases[] = {
        {1, QString(), QString(), u"山田"_s},
        {2, QString(), u"太郎"_s, QString()},
        {3, u"\r\n\r\n{{姓}}様"_s, u"\n\n山田様"_s, QString()},
        {99, u"sig"_s, QString(), QString()},  // no such content: both tabs stay empty
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.content);
        QFile::remove(lm_mailviewFrom::workFilePath());
        auto w = load(sql, each.content, each.sig);
        EXPECT_EQ(w->textView->toPlainText(), each.text);
        EXPECT_EQ(w->htmlView->toPlainText(), each.page);
        EXPECT_EQ(QFile::exists(lm_mailviewFrom::workFilePath()), !each.page.isEmpty());
    }
    // An empty selection merges nothing.
    auto empty = load(u"SELECT * FROM ADDRESS WHERE ADDRESS_NO = 0"_s, 2);
    EXPECT_EQ(empty->addressGrid->rows(), 0);
    EXPECT_TRUE(empty->textView->toPlainText().isEmpty());
}

TEST_F(PreviewWindowTest, SelectingARowMergesItAndReplacesTheWorkFile) {
    content(1, u"{{姓}}"_s, u"<b>{{名}}</b>"_s);
    auto w = load(u"SELECT * FROM ADDRESS ORDER BY ADDRESS_NO"_s, 1);
    EXPECT_EQ(w->textView->toPlainText(), u"山田"_s);
    w->addressGrid->selectRow(2);
    EXPECT_EQ(w->textView->toPlainText(), u"佐藤"_s);  // address 40000
    EXPECT_EQ(w->htmlView->toPlainText(), u"花子"_s);
    EXPECT_EQ(readFile(lm_mailviewFrom::workFilePath()), u"<b>花子</b>"_s);
    EXPECT_EQ(QFile::permissions(lm_mailviewFrom::workFilePath()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    EXPECT_TRUE(w->addressGrid->isEnabled());
}

// The page shows its text as the recipient sees it, whatever charset it declares (the page editor's pages
// declare Shift_JIS); the work file is written in that charset.
TEST_F(PreviewWindowTest, APageShowsItsTextWhateverCharsetItDeclares) {
    const struct {
        const char* name;
        QString head;
        QByteArray greeting;  // the greeting's bytes in the work file
    } cases[] = {
        {"Shift_JIS", u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">"_s,
         text::toCp932(u"謹賀新年"_s)},
        {"UTF-8", u"<meta charset=\"UTF-8\">"_s, u"謹賀新年"_s.toUtf8()},
        {"none", QString(), u"謹賀新年"_s.toUtf8()},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        db::Connection(book).execute(u"DELETE FROM CONTENT"_s);
        content(1, QVariant(),
                QString(u"<html><head>"_s + each.head + u"<title>年賀</title></head><body><h1>謹賀新年</h1><p>{{姓}}様 ①</p>"_s
                        u"</body></html>"_s));
        auto w = load(u"SELECT * FROM ADDRESS ORDER BY ADDRESS_NO"_s, 1);
        EXPECT_EQ(w->htmlView->toPlainText(), u"謹賀新年\n山田様 ①"_s);
        QFile work(lm_mailviewFrom::workFilePath());
        ASSERT_TRUE(work.open(QIODevice::ReadOnly));
        EXPECT_TRUE(work.readAll().contains(each.greeting));
    }
}

TEST_F(PreviewWindowTest, ScriptsDoNotRunAndOnlyLocalFilesAreRead) {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString local = dir.filePath(u"logo.png"_s);
    ASSERT_TRUE(image.save(local, "PNG"));
    const QString html =
            u"<html><head><script src=\"http://example.invalid/x.js\"></script></head><body>"_s
            u"<script>document.write('SCRIPTRAN')</script><p>{{姓}}</p>"_s
            u"<img src=\"http://example.invalid/track.png\"><img src=\"https://example.invalid/b.gif\">"_s
            u"<img src=\""_s + local + u"\"></body></html>"_s;
    content(1, QVariant(), html);
    auto w = load(u"SELECT * FROM ADDRESS ORDER BY ADDRESS_NO"_s, 1);
    w->show();
    w->previewTabs->setCurrentIndex(1);
    QCoreApplication::processEvents();  // images are read when the page is laid out
    EXPECT_FALSE(w->htmlView->toPlainText().contains(u"SCRIPTRAN"_s));
    EXPECT_TRUE(w->htmlView->toPlainText().contains(u"山田"_s));
    QStringList read;
    for (const QUrl& u : w->htmlView->loaded()) read << u.toString();
    for (const QString& u : read) EXPECT_TRUE(u.startsWith(u"file:///"_s)) << u.toStdString();
    EXPECT_TRUE(read.contains(QUrl::fromLocalFile(local).toString())) << read.join(u' ').toStdString();
    EXPECT_FALSE(w->htmlView->document()->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(local)).isNull());
    EXPECT_FALSE(w->htmlView->openLinks());
    EXPECT_FALSE(w->htmlView->openExternalLinks());
}

// A page naming the open book as a picture: the book is not read, so the engine keeps its locks on it.
TEST_F(PreviewWindowTest, TheOpenBookIsNotReadAsAPicture) {
    const QString bookFile = dir.filePath(u"p.lmdb"_s);
    content(1, QVariant(), QString(u"<html><body><p>{{姓}}</p><img src=\""_s + bookFile + u"\"></body></html>"_s));
    auto w = load(u"SELECT * FROM ADDRESS ORDER BY ADDRESS_NO"_s, 1);
    w->show();
    w->previewTabs->setCurrentIndex(1);
    QCoreApplication::processEvents();  // images are read when the page is laid out
    EXPECT_TRUE(w->htmlView->toPlainText().contains(u"山田"_s));
    EXPECT_GE(dbtesting::heldLocks(bookFile), 1);
    EXPECT_GE(dbtesting::heldLocks(bookFile + u"-shm"_s), 1);
}

// Pictures the mail run would refuse (no regular file, beyond what a mail carries) are not read for the
// preview either, and nothing waits on them: a watchdog feeds a FIFO waited on.
TEST_F(PreviewWindowTest, APictureThatIsNoFileOrBeyondAMailIsNotRead) {
    const files::testing::UnfitFiles unfit(dir.path(), namedfile::kMailBytes + 1);
    ASSERT_TRUE(unfit.made());
    const QStringList pictures = unfit.notRegular() << unfit.large;
    QString html = u"<html><body><p>{{姓}}</p>"_s;
    for (const QString& picture : pictures) html += u"<img src=\""_s + picture + u"\">"_s;
    content(1, QVariant(), QString(html + u"</body></html>"_s));
    const files::testing::FifoWatchdog watchdog({unfit.fifo});
    auto w = load(u"SELECT * FROM ADDRESS ORDER BY ADDRESS_NO"_s, 1);
    w->show();
    w->previewTabs->setCurrentIndex(1);
    QCoreApplication::processEvents();  // images are read when the page is laid out
    EXPECT_TRUE(w->htmlView->toPlainText().contains(u"山田"_s));
    QStringList read;
    for (const QUrl& u : w->htmlView->loaded()) read << u.toLocalFile();
    for (const QString& picture : pictures) EXPECT_FALSE(read.contains(picture)) << picture.toStdString();
    EXPECT_FALSE(watchdog.fired()) << "the preview waited on the FIFO";
}

TEST_F(PreviewWindowTest, AFailingStatementReachesTheCallerAndNoWindowShows) {
    content(1, u"x"_s, QVariant());
    EXPECT_THROW(Preview().lm_mailview(book, u"SELECT * FROM NO_SUCH_TABLE"_s, u"1"_s, QString()), db::Error);
    EXPECT_EQ(dialogs.modalsShown(), 0);
}

TEST_F(PreviewWindowTest, AWorkFileThatCannotBeWrittenLeavesAnEmptyPage) {
    content(1, u"{{姓}}"_s, u"<p>{{名}}</p>"_s);
    auto w = load(u"SELECT * FROM ADDRESS ORDER BY ADDRESS_NO"_s, 1);
    ASSERT_EQ(w->htmlView->toPlainText(), u"太郎"_s);
    QFile::remove(lm_mailviewFrom::workFilePath());
    ASSERT_TRUE(QDir().mkpath(lm_mailviewFrom::workFilePath()));  // a folder in its place
    w->addressGrid->selectRow(2);
    EXPECT_TRUE(w->htmlView->toPlainText().isEmpty());
    EXPECT_EQ(w->textView->toPlainText(), u"佐藤"_s);
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_TRUE(w->addressGrid->isEnabled());
}

// The preview has no OK: Enter in its list of addresses presses nothing, 閉じる neither.
TEST_F(PreviewWindowTest, EnterOnOpeningPressesNothing) {
    content(1, u"x"_s, QVariant());
    auto w = load(u"SELECT * FROM ADDRESS"_s, 1);  // the fixture's addresses
    w->show();
    formstesting::expectEnter(formstesting::enterSeen(w.get()), {u"lm_mailviewFrom"_s, {}, {}});
    EXPECT_TRUE(w->isVisible());
}
