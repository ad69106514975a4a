/*
 * Gives each account test a temporary folder holding its own base.mdb and config folder, so
 * secrets and database files never touch the user's. SetUp points XDG_CONFIG_HOME into that folder
 * and selects the file secret store, then creates the database and opens c on it. TearDown closes
 * c and restores the variable. The helpers add rows, read one column, list the whole table, and
 * search the database files for a text. Tests close c before searching, so the files hold what was
 * written.
 */
#pragma once

#include "addressbook/ProgramFiles.h"
#include "addressbook/basCommon.h"
#include "lm_accountdlg/AccountStore.h"
#include "platform/db/Connection.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// A base.mdb of its own, secrets in the encrypted file under a config folder of its own, and every box
// and modal window scripted.
class AccountTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        // The environment is changed before the database and connection are created, so any secret
        // key file lands under the temporary folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(u"config"_s)));
        qputenv("LUMARO_SECRET_STORE", "file");
        basePath = dir.filePath(u"base.mdb"_s);
        programfiles::createBaseDatabase(basePath);
        base = basCommon::MakeConnectString(basePath);
        c = db::Connection(base);
    }
    void TearDown() override {
        c.close();
        qputenv("XDG_CONFIG_HOME", savedConfig);
    }

    int addRow(int parent, const QString& kind, const QString& name) {
        c.execute(u"INSERT INTO ACCOUNT (P_ACCOUNT_NO, KIND, NAME) VALUES (?, ?, ?)"_s, {parent, kind, name});
        // This returns the row's number by taking the largest ACCOUNT_NO, which holds while
        // numbers only grow.
        return c.scalar(u"SELECT MAX(ACCOUNT_NO) FROM ACCOUNT"_s).toInt();
    }
    QString column(int no, const QString& name) {
        // The column name is spliced into the SQL text, so it must be a column name written in the
        // test itself.
        const QVariant v = c.scalar(u"SELECT "_s + name + u" FROM ACCOUNT WHERE ACCOUNT_NO = ?"_s, {no});
        // NULL is shown as "<null>" so it can be told from an empty string.
        return v.isNull() ? u"<null>"_s : v.toString();
    }
    // ACCOUNT as "no<parent:kind name" in number order.
    QString rows() {
        QStringList out;
        // Each row renders like "3<1:A name", joined by single spaces.
        for (db::Recordset rs = c.query(u"SELECT * FROM ACCOUNT ORDER BY ACCOUNT_NO"_s); !rs.eof(); rs.moveNext())
            out << u"%1<%2:%3 %4"_s.arg(rs.text(u"ACCOUNT_NO"_s), rs.text(u"P_ACCOUNT_NO"_s), rs.text(u"KIND"_s),
                                      rs.text(u"NAME"_s));
        return out.join(u' ');
    }
    // Every byte the database keeps on disk (the write-ahead log included).
    QByteArray diskBytes() const {
        QByteArray all;
        // The main file, its write-ahead log and its rollback journal are all read; any that do
        // not exist are skipped.
        for (const QString& suffix : {u""_s, u"-wal"_s, u"-journal"_s}) {
            QFile f(basePath + suffix);
            if (f.open(QIODevice::ReadOnly)) all += f.readAll();
        }
        return all;
    }
    bool onDisk(const QString& text) const {
        const QByteArray bytes = diskBytes();
        // These are the text's UTF-16 bytes in host order, so a secret stored in either encoding
        // is caught.
        const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        return bytes.contains(text.toUtf8()) || bytes.contains(utf16);
    }

    // The temporary folder is declared before the connection, so it is destroyed after c is
    // destroyed.
    QTemporaryDir dir;
    QByteArray savedConfig;
    QString basePath, base;
    db::Connection c;
    forms::ScriptedMessages messages;
    forms::ScriptedDialogs dialogs;
};
