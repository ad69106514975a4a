#pragma once

#include "addressbook/ProgramFiles.h"
#include "lm_dataxfer/LibraryState.h"
#include "addressbook/testing/BookFixture.h"
#include "platform/db/ConnectionString.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A program folder, a base database and a book of its own per test, and the library state as a newly
// loaded library has it.
class TransferFixture : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("LUMARO_HOME", dir.filePath(QStringLiteral("home")).toUtf8());
        programfiles::createBaseDatabase(dir.filePath(QStringLiteral("base.mdb")));
        baseConn = db::makeConnectionString(dir.filePath(QStringLiteral("base.mdb")), QStringLiteral("pw"));
        bookConn = testing_books::makeBook(dir, QStringLiteral("book.lmdb"));
        xfer::LibraryState& s = xfer::state();
        s.AddrConn.close();
        s.BaseConn.close();
        s = {};
    }
    void TearDown() override {
        xfer::LibraryState& s = xfer::state();
        s.AddrConn.close();
        s.BaseConn.close();
        s = {};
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
};
