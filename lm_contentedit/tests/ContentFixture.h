/*
 * Fixture for the content library tests. Each test gets a temporary folder holding a home folder
 * set through LUMARO_HOME and a book made by testing_books::makeBook, with the open connection c.
 * The helpers write C_FOLDER, CONTENT, ATTACH and SEQNO rows straight through c and read tables
 * back as compact strings for comparison. The messages and dialogs members script the message
 * boxes and modal windows that the code under test opens.
 */
#pragma once

#include "lm_contentedit/ContentFiles.h"
#include "addressbook/testing/BookFixture.h"
#include "platform/db/Connection.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The parts of an item's CONTENT row, each Null unless given.
struct ItemParts {
    // Null parts are stored as SQL NULL. attach is the item's ATTACH_NO.
    QVariant text = {}, html = {}, doc = {}, wlm = {}, attach = {};
};

// A book (without address fields unless bookFields names some), a program folder of its own, and every box
// and modal window scripted.
class ContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The environment is set before the book is made, so everything the test writes lies under
        // the temporary folder.
        qputenv("LUMARO_HOME", dir.filePath(u"home"_s).toLocal8Bit());
        book = testing_books::makeBook(dir, u"c.lmdb"_s, bookFields());
        c = db::Connection(book);
    }
    virtual QList<FieldGridRow> bookFields() const { return {}; }
    void TearDown() override {
        // The connection is closed before the variable is cleared and before the folder is
        // deleted.
        c.close();
        qunsetenv("LUMARO_HOME");
    }

    void addFolder(int no, int parent, const QString& name) {
        // The columns are number, parent, kind, name and content. 'F' marks a folder, and its
        // content number is 0.
        c.execute(u"INSERT INTO C_FOLDER VALUES (?, ?, 'F', ?, 0)"_s, {no, parent, name});
        raise(u"C_FOLDER"_s, no);
    }
    void addItem(int no, int parent, const QString& name, int contentNo, const ItemParts& parts = {}) {
        c.execute(u"INSERT INTO C_FOLDER VALUES (?, ?, 'C', ?, ?)"_s, {no, parent, name, contentNo});
        c.execute(u"INSERT INTO CONTENT (CONTENT_NO, TEXT_CONTENT, HTML_CONTENT, DOC_FILENAME, WLM_FILENAME, ATTACH_NO, "
                  u"CREATE_DATE) VALUES (?, ?, ?, ?, ?, ?, '2026/01/02')"_s,
                  {contentNo, parts.text, parts.html, parts.doc, parts.wlm, parts.attach});
        // Both counters are raised so that the next number the library hands out cannot collide
        // with seeded rows.
        raise(u"C_FOLDER"_s, no);
        raise(u"CONTENT"_s, contentNo);
    }
    void attach(int group, int seq, const QString& path) {
        c.execute(u"INSERT INTO ATTACH VALUES (?, ?, ?)"_s, {group, seq, path});
    }
    // Keeps a counter at least at n, as the library's own numbering would have left it.
    void raise(const QString& counter, int n) {
        // The counter name is pasted into the SQL and only the value is bound. The WHERE clause
        // means a counter is never lowered: with the counter at 5, raise(…, 3) leaves it at 5.
        c.execute(u"UPDATE SEQNO SET "_s + counter + u" = ? WHERE "_s + counter + u" < ?"_s, {n, n});
    }
    int counter(const QString& name) { return c.scalar(u"SELECT "_s + name + u" FROM SEQNO"_s).toInt(); }

    // C_FOLDER as "no<parent:kind name/content" in number order.
    QString nodes() {
        QStringList out;
        for (db::Recordset rs = c.query(u"SELECT * FROM C_FOLDER ORDER BY C_FOLDER_NO"_s); !rs.eof(); rs.moveNext())
            out << u"%1<%2:%3 %4/%5"_s.arg(rs.text(u"C_FOLDER_NO"_s), rs.text(u"P_C_FOLDER_NO"_s), rs.text(u"KIND"_s),
                                          rs.text(u"C_FOLDER_NAME"_s), rs.text(u"CONTENT_NO"_s));
        return out.join(u' ');
    }
    QList<int> contentNumbers() {
        QList<int> out;
        for (db::Recordset rs = c.query(u"SELECT CONTENT_NO FROM CONTENT ORDER BY CONTENT_NO"_s); !rs.eof(); rs.moveNext())
            out << rs.value(u"CONTENT_NO"_s).toInt();
        return out;
    }
    // ATTACH as "group/seq:file".
    QStringList attachRows() {
        QStringList out;
        for (db::Recordset rs = c.query(u"SELECT * FROM ATTACH ORDER BY ATTACH_NO, SEQNO"_s); !rs.eof(); rs.moveNext())
            out << rs.text(u"ATTACH_NO"_s) + u'/' + rs.text(u"SEQNO"_s) + u':' + QFileInfo(rs.text(u"FILENAME"_s)).fileName();
        return out;
    }
    QVariant column(int contentNo, const QString& name) {
        db::Recordset rs = c.query(u"SELECT * FROM CONTENT WHERE CONTENT_NO = ?"_s, {contentNo});
        // A missing CONTENT row gives an invalid QVariant, the same as a Null column.
        return rs.eof() ? QVariant() : rs.value(name);
    }

    // A file with that text; returns its path.
    static QString writeFile(const QString& path, const QByteArray& bytes) {
        // Missing parent folders are made first, so paths such as own/ご案内.doc work in a fresh
        // folder.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    static QByteArray readFile(const QString& path) {
        QFile f(path);
        // A file that cannot be read gives "<missing>", so a comparison fails showing that word
        // instead of empty bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Files only, sorted by name, so the expected lists can be written in order.
    static QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

    // dir is declared before c, so the connection is destroyed before the temporary folder is
    // removed.
    QTemporaryDir dir;
    QString book;
    db::Connection c;
    forms::ScriptedMessages messages;
    forms::ScriptedDialogs dialogs;
};
