#pragma once

#include "lm_dataxfer/ChainWindows.h"
#include "lm_dataxfer/tests/TransferFixture.h"
#include "platform/db/Connection.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QStringList>

#include <memory>

// A transfer's chain on the fixture's book: the sources' folder (`lists`, the dialogs' start folder), a
// connection of the test's own to the book, and every window of the chain let go at the end.
class ChainFixture : public TransferFixture {
protected:
    void SetUp() override {
        TransferFixture::SetUp();
        c = std::make_unique<db::Connection>(bookConn);
        QDir().mkpath(dir.filePath(QStringLiteral("lists")));
        db::Connection(baseConn).execute(QStringLiteral("UPDATE SYSTEM_PATH SET PATH_NAME = ?"),
                                         {dir.filePath(QStringLiteral("lists"))});
    }
    void TearDown() override {
        unloadChain();
        c.reset();
        TransferFixture::TearDown();
    }
    // Every window of the chain let go (a stopped merge leaves them loaded).
    void unloadChain() {
        for (auto unload : {&xfer::ChainWindows::unloadAddProfile, &xfer::ChainWindows::unloadSelProfile,
                            &xfer::ChainWindows::unloadMappingCsv, &xfer::ChainWindows::unloadMergeFile,
                            &xfer::ChainWindows::unloadCheckData})
            (session.windows.*unload)();
        session.windows.deleteUnloaded();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void press(QWidget* w, const char* name) { w->findChild<QPushButton*>(QString::fromLatin1(name))->click(); }
    void addProfile(qint32 no, const QString& name, const QString& use, const QString& app = xfer::kAppIdText) {
        c->execute(QStringLiteral("insert into profile values(?,?,?,?)"), {no, name, app, use});
        c->execute(QStringLiteral("update seqno set profile=?"), {no});
    }
    int count(const QString& sql) { return c->scalar(sql).toInt(); }
    // The stored mapping, row by row, to see that it is left as it was.
    QStringList storedMapping() {
        QStringList rows;
        for (db::Recordset rs = c->query(QStringLiteral("select * from mapping order by profile_no,seqno")); !rs.eof();
             rs.moveNext())
            rows << QStringList{rs.text(QStringLiteral("PROFILE_NO")), rs.text(QStringLiteral("FIELD_ID")),
                                rs.text(QStringLiteral("SEQNO")), rs.text(QStringLiteral("IS_KEY")),
                                rs.text(QStringLiteral("SET_METHOD"))}
                        .join(u'|');
        return rows;
    }

    std::unique_ptr<db::Connection> c;
};
