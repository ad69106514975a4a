// A closed book is free: once the main window closes it, by whatever command, no part of the program
// keeps a connection to it, so the engine has written everything into the book's own file.
#include "lm_dataxfer/Add_Profile.h"
#include "lm_dataxfer/ChainWindows.h"
#include "lm_dataxfer/Mapping_csv.h"
#include "lm_dataxfer/Merge_file.h"
#include "lm_dataxfer/Merge_progress.h"
#include "lm_dataxfer/Sel_Profile.h"
#include "lm_dataxfer/TransferSession.h"
#include "lm_projects/Add_Folder.h"
#include "lm_projects/Prj_Nav.h"
#include "lumaro/tests/MainWindowFixture.h"
#include "platform/grid/FlexGrid.h"
#include "platform/text/Cp932.h"
#include "platform/tree/TreeView.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QProcess>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <string>

using namespace Qt::StringLiterals;

namespace {

constexpr int kKeyColumn = 2;

class BookReleaseTest : public MainWindowTest {
protected:
    void TearDown() override {
        unloadTransfer();
        MainWindowTest::TearDown();
    }
    // The transfer's windows gone, as the program lets them go.
    void unloadTransfer() {
        xfer::ChainWindows& w = window->transfer().session().windows;
        for (auto unload : {&xfer::ChainWindows::unloadAddProfile, &xfer::ChainWindows::unloadSelProfile,
                            &xfer::ChainWindows::unloadMappingCsv, &xfer::ChainWindows::unloadMergeFile,
                            &xfer::ChainWindows::unloadCheckData})
            (w.*unload)();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // What another program is told opening the book: "opened", or the reason it was refused.
    static QString anotherProgramOpening(const QString& book) {
        QProcess other;
        other.start(QStringLiteral(LM_DB_OPEN_PROBE), {book});
        if (!other.waitForFinished(60000)) return u"no answer"_s;
        return QString::fromUtf8(other.readAllStandardOutput());
    }
    // Drives the next modal window, which must be a W.
    template <typename W>
    void then(std::function<void(W&)> script) {
        dialogs.onModal([script](QDialog* d) {
            auto* w = qobject_cast<W*>(d);
            ASSERT_NE(w, nullptr) << d->objectName().toStdString();
            script(*w);
        });
    }
    static void click(QWidget& w, const QString& button) { w.findChild<QPushButton*>(button)->click(); }
    // Grid rows chosen, as the mapping screen's commands take them.
    static void choose(grid::FlexGrid* g, const QList<int>& rows) {
        g->clearSelection();
        for (int r : rows)
            g->selectionModel()->select(g->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        if (g->click) g->click(rows.last(), 1);
    }

    // ﾌｧｲﾙ → ｲﾝﾎﾟｰﾄ on the open book, as a user does it: a new profile "名簿", the source's two columns
    // mapped onto 姓 and メール (the key), run to its end.
    void importThroughTheWindow(const QString& csv) {
        then<Sel_Profile>([](Sel_Profile& p) { p.toolbarClick(u"add"_s); });
        then<Add_Profile>([](Add_Profile& a) {
            a.profileNameEdit()->setText(u"名簿"_s);
            click(a, u"nextButton"_s);
        });
        then<Mapping_csv>([this, csv](Mapping_csv& w) {
            then<Merge_file>([this, csv](Merge_file& f) {
                dialogs.chooseFile(csv);
                f.chooseFile(0);
                click(f, u"okButton"_s);
            });
            click(w, u"fileSetupButton"_s);
            choose(w.fieldList(), {0, 2});  // 姓, メール
            choose(w.mappingGrid(), {0, 1});
            click(w, u"mapButton"_s);
            w.mappingGrid()->setChecked(1, kKeyColumn, true);
            then<Merge_progress>([](Merge_progress& run) {
                EXPECT_TRUE(QTest::qWaitFor([&run] { return run.outcome().has_value(); }, 20000));
            });
            click(w, u"runButton"_s);
        });
        window->menuItem(u"mnuFileImport"_s)->trigger();
        ASSERT_EQ(messages.texts(), QStringList{u"インポート作業が完成されました"_s});
        messages.clear();
    }

    // The descriptors of this process on the book, its -wal or its -shm, as /proc/self/fd names them.
    static QStringList descriptorsOnBook(const QString& book) {
        const QString file = QFileInfo(book).canonicalFilePath();
        const QStringList names{file, file + u"-wal"_s, file + u"-shm"_s};
        QStringList held;
        for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code failed;
            const std::filesystem::path target = std::filesystem::read_symlink(fd.path(), failed);
            if (failed) continue;
            QString name = QString::fromStdString(target.string());
            name.remove(u" (deleted)"_s);
            if (names.contains(name)) held << name;
        }
        return held;
    }

    // What the query finds in a copy of the book's file alone (without its -wal), read by the engine
    // directly: the values of every row, joined by blanks.
    static QString readCopy(const QString& book, const QString& copy, const char* sql) {
        QFile::remove(copy);
        if (!QFile::copy(book, copy)) return u"no copy"_s;
        sqlite3* raw = nullptr;
        QString out;
        if (sqlite3_open(QFile::encodeName(copy).constData(), &raw) == SQLITE_OK) {
            sqlite3_exec(
                raw, sql,
                [](void* text, int columns, char** values, char**) {
                    for (int i = 0; i < columns; ++i)
                        *static_cast<QString*>(text) += QString::fromUtf8(values[i] ? values[i] : "") + u' ';
                    return 0;
                },
                &out, nullptr);
        }
        sqlite3_close(raw);
        return out.trimmed();
    }

    QString writeCsv(const QString& name, const QString& text) {
        const QString path = home.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text::toCp932(text));
        return path;
    }
};

// After an import, each way the main window closes the book (閉じる, opening another book, ﾃﾞｰﾀﾍﾞｰｽ作成
// up to its cancelled save dialog) lets it go whole: no descriptor on it, its -wal or -shm, and a copy of
// the book's file alone holds the imported addresses, the profile and its mapping.
TEST_F(BookReleaseTest, EveryWayOfClosingLetsTheBookGoAfterAnImport) {
    const QString other = makeBook(u"other.lmdb"_s);
    const QString csv = writeCsv(u"list.csv"_s, u"山田,a@x.jp\r\n鈴木,b@x.jp\r\n佐藤,c@x.jp\r\n"_s);
    const struct {
        const char* way;
        std::function<void()> close;
    } ways[] = {
        {"閉じる", [this] { window->menuItem(u"mnuFileCloseDatabase"_s)->trigger(); }},
        {"another book",
         [this, other] {
             dialogs.chooseFile(other);
             window->menuItem(u"mnuFileOpenDatabase"_s)->trigger();
             EXPECT_EQ(program::AddrConn->dataSource(), other);
         }},
        {"database creation",
         [this] {
             dialogs.chooseFile(QString());  // the save dialog cancelled: the book stays closed
             window->menuItem(u"mnuToolMakeDatabase"_s)->trigger();
             EXPECT_EQ(messages.texts(), QStringList{u"現在開かれているデータベースを閉じます。よろしいですか"_s});
         }},
    };
    int n = 0;
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        const QString book = makeBook(u"a%1.lmdb"_s.arg(++n));
        window->OpenDatabase(book);
        ASSERT_EQ(program::AddrConn->dataSource(), book);
        importThroughTheWindow(csv);
        ASSERT_FALSE(descriptorsOnBook(book).isEmpty());  // open, so the test sees what it looks for

        w.close();
        EXPECT_EQ(descriptorsOnBook(book), QStringList());
        EXPECT_FALSE(QFile::exists(book + u"-wal"_s));
        const QString copy = home.filePath(u"copy.lmdb"_s);
        EXPECT_EQ(readCopy(book, copy, "SELECT MAIL1 FROM ADDRESS ORDER BY MAIL1"), u"a@x.jp b@x.jp c@x.jp"_s);
        EXPECT_EQ(readCopy(book, copy, "SELECT NAME, (SELECT COUNT(*) FROM MAPPING) FROM PROFILE"), u"名簿 2"_s);
        messages.clear();
        window->menuItem(u"mnuFileCloseDatabase"_s)->trigger();
    }
    EXPECT_EQ(descriptorsOnBook(other), QStringList());
}

// The import opens the book through its own library and closes its connection with its windows, while the
// main window keeps the book: the book stays this program's (its guard stands, another program is refused)
// until the main window closes it.
TEST_F(BookReleaseTest, TheBookStaysThisProgramsWhileTheMainWindowKeepsItAfterAnImport) {
    const QString book = makeBook(u"kept.lmdb"_s);
    window->OpenDatabase(book);
    importThroughTheWindow(writeCsv(u"list.csv"_s, u"山田,a@x.jp\r\n"_s));
    unloadTransfer();
    EXPECT_TRUE(QFileInfo::exists(book + u"-lock/owner"_s));
    EXPECT_TRUE(anotherProgramOpening(book).contains(u"が使用中です"_s));
    program::AddrConn->execute(u"UPDATE ADDRESS SET MAIL1 = 'b@x.jp'"_s);  // still this program's to write
    window->menuItem(u"mnuFileCloseDatabase"_s)->trigger();
    EXPECT_FALSE(QFileInfo::exists(book + u"-lock"_s));
    EXPECT_EQ(anotherProgramOpening(book), u"opened"_s);
}

// The project navigator's connections go with it: a folder made there is in the book's own file once
// the book is closed.
TEST_F(BookReleaseTest, TheProjectNavigatorLetsTheBookGo) {
    const QString book = makeBook(u"projects.lmdb"_s);
    window->OpenDatabase(book);
    then<projects::Prj_Nav>([this](projects::Prj_Nav& nav) {
        then<projects::Add_Folder>([](projects::Add_Folder& folder) {
            folder.nameEdit->setText(u"月例"_s);
            folder.okButton->click();
        });
        tree::Node* root = nav.projectTree->node(u"0"_s);
        ASSERT_NE(root, nullptr);
        QTest::mouseClick(nav.projectTree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          nav.projectTree->visualItemRect(root).center());
        nav.button(1)->trigger();  // 追加: a folder under the root
        nav.button(13)->trigger();
    });
    window->menuItem(u"mnuToolProject"_s)->trigger();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();

    window->menuItem(u"mnuFileCloseDatabase"_s)->trigger();
    EXPECT_EQ(descriptorsOnBook(book), QStringList());
    EXPECT_EQ(readCopy(book, home.filePath(u"copy.lmdb"_s), "SELECT NAME FROM PROJECT"), u"月例"_s);
}

}  // namespace
