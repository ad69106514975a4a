#include "lm_dataxfer/ChainWindows.h"
#include "lm_dataxfer/Check_data.h"
#include "lm_dataxfer/Merge_file.h"
#include "lm_dataxfer/ModeSetup.h"
#include "lm_dataxfer/Sel_Profile.h"
#include "lm_dataxfer/StatementRunner.h"
#include "lm_dataxfer/lm_dataxfer.h"
#include "lm_dataxfer/tests/TransferFixture.h"
#include "platform/db/Error.h"
#include "platform/db/OpenFiles.h"
#include "platform/forms/ProgramFolder.h"

#include <QCoreApplication>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

class TransferSessionTest : public TransferFixture {
protected:
    void setSystemPath(const QVariant& path) {
        db::Connection base(baseConn);
        base.execute(u"DELETE FROM SYSTEM_PATH"_s);
        if (path.isValid()) base.execute(u"INSERT INTO SYSTEM_PATH (PATH_NAME) VALUES (?)"_s, {path});
    }
};

TEST_F(TransferSessionTest, StartFolderFromSystemPath) {
    xfer::TransferSession& s = session;
    setSystemPath(u"/srv/lists"_s);
    xfer::open_connections(session, bookConn, baseConn);
    EXPECT_EQ(s.SystemPath, u"/srv/lists"_s);

    setSystemPath(QVariant());  // no row: the folder stays as it was
    xfer::open_connections(session, bookConn, baseConn);
    EXPECT_EQ(s.SystemPath, u"/srv/lists"_s);

    for (const QVariant& empty : {QVariant(QMetaType::fromType<QString>()), QVariant(u""_s)}) {
        db::Connection base(baseConn);
        base.execute(u"DELETE FROM SYSTEM_PATH"_s);
        base.execute(u"INSERT INTO SYSTEM_PATH (PATH_NAME) VALUES (?)"_s, {empty});
        s.SystemPath = u"/before"_s;
        xfer::open_connections(session, bookConn, baseConn);
        EXPECT_EQ(s.SystemPath, forms::programFolder());
    }
}

// Each transfer works on the book it is given and lets it go as it returns (its caller may close the book
// then), keeping its values and windows for the next.
TEST_F(TransferSessionTest, EachTransferWorksOnItsOwnBookAndLetsItGo) {
    const QString other = testing_books::makeBook(dir, u"other.lmdb"_s);
    forms::ScriptedDialogs dialogs;  // each transfer's profile window closes at once
    forms::ScriptedMessages messages;
    QString during, sourceTitle;  // the book and the source window's caption while the profile window showed
    const auto lookAtTheBook = [&] {
        dialogs.onModal([&](QDialog*) {
            during = session.AddrConn.dataSource();
            sourceTitle = session.windows.mergeFile()->windowTitle();
        });
    };
    const auto letGo = [&](const char* when) {
        EXPECT_FALSE(session.AddrConn.isOpen()) << when;
        EXPECT_FALSE(session.BaseConn.isOpen()) << when;
        for (const QString& name : {u"book.lmdb"_s, u"other.lmdb"_s, u"base.mdb"_s})
            EXPECT_EQ(db::descriptorsOn(dir.filePath(name)), 0) << when << ' ' << name.toStdString();
    };
    lookAtTheBook();
    mio.Data_Merge(bookConn, baseConn);
    EXPECT_TRUE(session.IsMerge);
    EXPECT_EQ(during, dir.filePath(u"book.lmdb"_s));
    letGo("merge");
    lookAtTheBook();
    mio.Data_Import(other, baseConn);
    EXPECT_TRUE(session.IsImport);
    EXPECT_FALSE(session.IsMerge);
    EXPECT_EQ(during, dir.filePath(u"other.lmdb"_s));
    EXPECT_EQ(sourceTitle, u"インポートファイルの指定"_s);
    letGo("import");

    EXPECT_TRUE(messages.texts().isEmpty());
    // A book that cannot be opened: the transfer goes on (it reports nothing to its caller); the
    // profile window says it has no profiles to show.
    mio.Data_Export(db::makeConnectionString(dir.filePath(u"missing.lmdb"_s), u"pw"_s), baseConn, 4, 1);
    EXPECT_TRUE(session.IsExport);
    EXPECT_EQ(session.ExportCondition.condNo, 4);
    EXPECT_EQ(session.ExportCondition.selectMode, 1);
    EXPECT_EQ(dialogs.modalsShown(), 3);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().startsWith(u"プロファイルを読み込めませんでした。"_s));
    session.windows.unloadMergeFile();
    session.windows.unloadSelProfile();
    session.windows.unloadMappingCsv();
}

// The entry that takes SQL text takes only "" (every address); other text never reaches a statement.
TEST_F(TransferSessionTest, ExportBySqlTextTakesOnlyEveryAddress) {
    forms::ScriptedDialogs dialogs;  // the profile window closes at once
    forms::ScriptedMessages messages;
    session.ExportCondition = {7, 2};
    mio.Data_Export(bookConn, baseConn, u" WHERE 1=1; DROP TABLE ADDRESS"_s);
    EXPECT_EQ(dialogs.modalsShown(), 0);
    EXPECT_FALSE(session.IsExport);
    EXPECT_EQ(session.ExportCondition.condNo, 7);
    QFile log(QDir(qEnvironmentVariable("LUMARO_HOME")).filePath(u"debuglog.txt"_s));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("refused"));

    mio.Data_Export(bookConn, baseConn, QString());
    EXPECT_EQ(dialogs.modalsShown(), 1);
    EXPECT_TRUE(session.IsExport);
    EXPECT_EQ(session.ExportCondition.condNo, 0);
    EXPECT_EQ(session.ExportCondition.selectMode, 0);
    EXPECT_TRUE(messages.texts().isEmpty());
    session.windows.unloadMergeFile();
    session.windows.unloadSelProfile();
    session.windows.unloadMappingCsv();
}

TEST_F(TransferSessionTest, ModeNumbers) {
    xfer::open_connections(session, bookConn, baseConn);
    const QList<std::tuple<qint16, bool, bool, bool>> cases{
        {1, true, false, false}, {2, false, true, false}, {3, false, false, true}, {0, false, false, true}, {-5, false, false, true}};
    for (const auto& [op, merge, import, exp] : cases) {
        xfer::Data_Operate(session, op);
        EXPECT_EQ(session.IsMerge, merge) << op;
        EXPECT_EQ(session.IsImport, import) << op;
        EXPECT_EQ(session.IsExport, exp) << op;
    }
    xfer::To_Merge(session);
    EXPECT_EQ(session.windows.mergeFile()->windowTitle(), u"マージファイルの指定"_s);
    xfer::To_Export(session);  // leaves the source window's texts as they were
    EXPECT_EQ(session.windows.mergeFile()->windowTitle(), u"マージファイルの指定"_s);
    session.windows.unloadMergeFile();
    session.windows.unloadSelProfile();
    session.windows.unloadMappingCsv();
}

// Each entry object has a session of its own, and its windows go with it: also those unloaded and not
// yet deleted (the source window, whose going takes the data check along once the chain was closed,
// reads the session as it goes). An unloaded window outlives the event loop's deferred deletes: only
// its owner deletes it.
TEST_F(TransferSessionTest, ASessionTakesItsWindowsWithIt) {
    QPointer<QWidget> list, check, profiles;
    {
        Mio other;
        xfer::TransferSession& s = other.session();
        EXPECT_NE(&s, &session);
        list = s.windows.mergeFile();
        check = s.windows.checkData();
        profiles = s.windows.selProfile();
        s.ChainClosed = true;
        s.windows.unloadMergeFile();
        EXPECT_FALSE(s.windows.mergeFileLoaded());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(list.isNull());  // waits for the owner
        EXPECT_FALSE(session.windows.mergeFileLoaded());
    }
    EXPECT_TRUE(list.isNull());
    EXPECT_TRUE(check.isNull());
    EXPECT_TRUE(profiles.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(TransferSessionTest, RunnerGoesOnPastARefusedStatement) {
    db::Connection c(bookConn);
    xfer::StatementRunner run(c);
    c.beginTrans();
    EXPECT_TRUE(run.run(u"INSERT INTO PROFILE VALUES (?, ?, ?, ?)"_s, {1, u"a"_s, u"Microsoft Excel"_s, u"I"_s}));
    EXPECT_FALSE(run.run(u"INSERT INTO PROFILE VALUES (?, ?, ?, ?)"_s, {1, u"dup"_s, u"Microsoft Excel"_s, u"I"_s}));
    EXPECT_FALSE(run.run(u"INSERT INTO NO_SUCH_TABLE VALUES (1)"_s));
    int changed = -1;
    EXPECT_TRUE(run.run(u"INSERT INTO PROFILE VALUES (?, ?, ?, ?)"_s, {2, u"b"_s, u"Microsoft Excel"_s, u"I"_s}, &changed));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(run.failures(), 2);
    EXPECT_FALSE(run.transactionLost());
    c.commitTrans();
    EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM PROFILE"_s).toInt(), 2);
}

TEST_F(TransferSessionTest, RunnerSeesATransactionTheEngineEnded) {
    db::Connection c(bookConn);
    xfer::StatementRunner run(c);
    c.beginTrans();
    EXPECT_TRUE(run.run(u"INSERT INTO PROFILE VALUES (?, ?, ?, ?)"_s, {1, u"a"_s, u"Microsoft Excel"_s, u"I"_s}));
    // As a full disk does, the conflict clause ends the whole transaction.
    EXPECT_FALSE(run.run(u"INSERT OR ROLLBACK INTO PROFILE VALUES (?, ?, ?, ?)"_s, {1, u"b"_s, u"Microsoft Excel"_s, u"I"_s}));
    EXPECT_TRUE(run.transactionLost());
    EXPECT_THROW(c.commitTrans(), db::Error);
    EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM PROFILE"_s).toInt(), 0);
}

}  // namespace
