#pragma once

#include "addressbook/ProgramFiles.h"
#include "addressbook/testing/BookFixture.h"
#include "lm_dataxfer/TransferSession.h"
#include "lm_dataxfer/lm_dataxfer.h"
#include "platform/db/ConnectionString.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A program folder, a base database and a book of its own per test, and a new entry object with its new
// session; the session and its windows go before the folder.
class TransferFixture : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("LUMARO_HOME", dir.filePath(QStringLiteral("home")).toUtf8());
        programfiles::createBaseDatabase(dir.filePath(QStringLiteral("base.mdb")));
        baseConn = db::makeConnectionString(dir.filePath(QStringLiteral("base.mdb")), QStringLiteral("pw"));
        bookConn = testing_books::makeBook(dir, QStringLiteral("book.lmdb"));
    }
    void TearDown() override {
        session.AddrConn.close();
        session.BaseConn.close();
        qunsetenv("LUMARO_HOME");
    }
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    QTemporaryDir dir;
    QString baseConn, bookConn;
    Mio mio;
    xfer::TransferSession& session = mio.session();
};
