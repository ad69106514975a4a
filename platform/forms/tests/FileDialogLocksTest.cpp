// The file dialogs on the folder of a book that the process holds open, shown for real: nothing of the
// folder may be opened beside the engine, or the engine's locks on the book are gone.
#include "platform/db/Catalog.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/testing/HeldLocks.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/tests/ModalHelpers.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

bool sameFolder(const QString& a, const QString& b) {
    return QFileInfo(a).canonicalFilePath() == QFileInfo(b).canonicalFilePath();
}

// Closes the file dialog the next call opens once it has read the folder (its model has listed it, types and
// icons included), as a user who looks and presses Escape.
void closeOnceListed(const QString& folder, bool* listed) {
    *listed = false;
    whenModalShows<QFileDialog>([folder, listed](QFileDialog* d) {
        auto* model = d->findChild<QFileSystemModel*>();
        if (!model) {
            ADD_FAILURE() << "not Qt's own dialog";
            d->reject();
            return;
        }
        const auto done = [d, listed] {
            *listed = true;
            d->reject();
        };
        QObject::connect(model, &QFileSystemModel::directoryLoaded, d, [folder, done](const QString& loaded) {
            if (sameFolder(loaded, folder)) done();
        });
        if (model->rowCount(model->index(folder)) > 0) done();  // listed before we looked
        QTimer::singleShot(10000, d, [d] { d->reject(); });      // never listed: fails below
    });
}

// Each kind of file dialog the program shows, on the book's folder: proposing the book, or showing every file.
struct DialogCase {
    const char* which;
    std::function<QString(const QString& folder, const QString& bookName)> show;
};
void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.which; }

const QString kBooks = u"Lumaro ﾃﾞｰﾀﾍﾞｰｽ (*.lmdb)|*.lmdb"_s;
const QString kAll = u"すべて|*.*"_s;
const DialogCase kDialogs[] = {
    {"OpenProposingTheBook",
     [](const QString& folder, const QString& name) {
         return forms::getOpenFileName(nullptr, {u"開く"_s, folder, kBooks, name});
     }},
    {"OpenShowingEveryFile",
     [](const QString& folder, const QString&) { return forms::getOpenFileName(nullptr, {u"開く"_s, folder, kAll, {}}); }},
    {"SaveProposingTheBook",
     [](const QString& folder, const QString& name) {
         return forms::getSaveFileName(nullptr, {u"作成"_s, folder, kBooks, name, u"*.csv"_s});
     }},
    {"SaveShowingEveryFile",
     [](const QString& folder, const QString&) { return forms::getSaveFileName(nullptr, {u"保存"_s, folder, kAll, {}}); }},
    {"Folder", [](const QString& folder, const QString&) { return forms::getExistingDirectory(nullptr, u"出力先"_s, folder); }},
};

class FileDialogLocks : public ::testing::TestWithParam<DialogCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkdir(u"届いた分"_s));  // a row for the folder dialog too
        db::catalog::createDatabase(connectionString);
        book.open(connectionString);  // as the program opens a book: read-write, WAL
        book.execute(u"CREATE TABLE T (K LONG NOT NULL, PRIMARY KEY(K))"_s);
        book.execute(u"INSERT INTO T (K) VALUES (1)"_s);
        ASSERT_GE(dbtesting::heldLocks(path), 1);
        ASSERT_GE(dbtesting::heldLocks(path + u"-shm"_s), 1);
    }

    QTemporaryDir dir;
    QString path = dir.filePath(u"顧客.lmdb"_s);
    QString connectionString = db::makeConnectionString(path, u"pw"_s);
    db::Connection book;
};

// Afterwards the engine's locks are still held: another program reading the book leaves its -wal alone, and
// a row written then reaches the book that every other program reads.
TEST_P(FileDialogLocks, TheDialogOpensNoFileOfTheFolderItShows) {
    bool listed = false;
    closeOnceListed(dir.path(), &listed);
    EXPECT_EQ(GetParam().show(dir.path(), QFileInfo(path).fileName()), QString());
    EXPECT_TRUE(listed);

    EXPECT_GE(dbtesting::heldLocks(path), 1);
    EXPECT_GE(dbtesting::heldLocks(path + u"-shm"_s), 1);
    const std::optional<QString> rows = dbtesting::outsideQuery(path, u"SELECT COUNT(*) FROM T"_s);
    if (!rows) GTEST_SKIP() << "the sqlite3 shell is not installed: no program from outside";
    EXPECT_EQ(*rows, u"1"_s);
    EXPECT_TRUE(QFileInfo::exists(path + u"-wal"_s));
    book.execute(u"INSERT INTO T (K) VALUES (2)"_s);
    EXPECT_EQ(dbtesting::outsideQuery(path, u"SELECT COUNT(*) FROM T"_s), u"2"_s);
}

INSTANTIATE_TEST_SUITE_P(EachKind, FileDialogLocks, ::testing::ValuesIn(kDialogs),
                         [](const ::testing::TestParamInfo<DialogCase>& c) { return std::string(c.param.which); });

}  // namespace
