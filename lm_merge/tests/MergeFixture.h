/*
 * Builds a temporary address book with three sample addresses for each test, and lets a test add
 * substitution definitions as rows before merging. SetUp points LUMARO_HOME into the temporary
 * directory, creates the book, opens the connection c on it and inserts the addresses; TearDown
 * clears the variable again. The node helpers add a row through ReplaceRows and then fill one
 * column through set, so a node must exist before set names it. merge goes through the one send
 * object kept for the whole test, while preview builds a new Email_preview on every call.
 */
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "addressbook/testing/BookFixture.h"
#include "lm_merge/lm_merge.h"
#include "substitution/testing/ReplaceRows.h"
#include "platform/db/Connection.h"
#include "platform/forms/MessageBox.h"

// A book with the sample fields (姓 名 メール 誕生日 年齢 DM 備考) and three addresses:
// 1 fully filled, 2 with every field Null, 3 with other values. Definitions are written as rows.
class MergeFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        using namespace Qt::StringLiterals;
        qputenv("LUMARO_HOME", dir.filePath(u"home"_s).toLocal8Bit());  // where the Word merge's copies go
        book = testing_books::makeBook(dir, u"m.lmdb"_s);
        c = db::Connection(book);
        // Values follow the column list in address (NAME1, NAME2, MAIL1, BIRTH, AGE, DM, NOTE);
        // the tests expect 42.0 to merge as 42 and 2.5 as 2.5.
        address(1, {u"山田"_s, u"太郎"_s, u"t@example.jp"_s, u"1970/05/06"_s, 42.0, true, u"memo"_s});
        address(2, {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
        address(3,
                {u"佐藤"_s, u"花子"_s, u"h@example.jp"_s, u"2000/01/02 09:05:00"_s, 2.5, false, u"a\r\nb"_s});
    }

    void TearDown() override { qunsetenv("LUMARO_HOME"); }

    void address(int no, const QVariantList& values) {
        using namespace Qt::StringLiterals;
        // The address number is bound first, so values must hold exactly the seven columns after
        // ADDRESS_NO, in that order.
        QVariantList params{no};
        params << values;
        c.execute(
            u"INSERT INTO ADDRESS (ADDRESS_NO, NAME1, NAME2, MAIL1, BIRTH, AGE, DM, NOTE) "
            u"VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s,
            params);
    }

    // A definition titled title whose decision tree starts at node top.
    void definition(int replaceNo, const QString& title, int top) {
        rows.addRow(replaceNo, 0, QStringLiteral("C"), title, top);
    }
    void fieldTest(int no, int parent, int replaceNo, const QString& fieldId) {
        rows.addNode(no, parent, QStringLiteral("F"), replaceNo);
        set(no, QStringLiteral("FIELD_ID"), fieldId);
    }
    // Adds a C node tied to condition set condSet; otherwise adds a C node with "1" in place of
    // "0" and no condition set.
    void branch(int no, int parent, int replaceNo, int condSet) {
        rows.addNode(no, parent, QStringLiteral("C"), replaceNo, QStringLiteral("0"));
        set(no, QStringLiteral("REPLACE_COND_NO"), condSet);
    }
    void otherwise(int no, int parent, int replaceNo) {
        rows.addNode(no, parent, QStringLiteral("C"), replaceNo, QStringLiteral("1"));
    }
    // A result value: type S (column R_TEXT), F (R_FIELD_ID), T, I, M (the file names).
    void result(int no, int parent, int replaceNo, const QString& type, const QVariant& value) {
        rows.addNode(no, parent, QStringLiteral("R"), replaceNo, {}, type);
        // Any type other than S, F, T or I, M included, falls through to R_MMEDIA_FILENAME.
        const QString column = type == QStringLiteral("S")   ? QStringLiteral("R_TEXT")
                               : type == QStringLiteral("F") ? QStringLiteral("R_FIELD_ID")
                               : type == QStringLiteral("T") ? QStringLiteral("R_TEXT_FILENAME")
                               : type == QStringLiteral("I") ? QStringLiteral("R_IMAGE_FILENAME")
                                                             : QStringLiteral("R_MMEDIA_FILENAME");
        set(no, column, value);
    }
    void set(int node, const QString& column, const QVariant& value) {
        // The column name is joined into the statement text, so it must name a REPLACE_M column;
        // only the value and the node are bound.
        c.execute(
            QStringLiteral("UPDATE REPLACE_M SET ") + column + QStringLiteral(" = ? WHERE REPLACE_M_NO = ?"),
            {value, node});
    }
    // A condition row; the columns named are set to the values.
    void cond(int set, int sno, const QString& useType, const QVariantMap& columns) {
        c.execute(QStringLiteral("INSERT INTO REPLACE_COND (REPLACE_COND_NO, SNO, USE_TYPE, REPLACE_NO) "
                                 "VALUES (?, ?, ?, 0)"),
                  {set, sno, useType});
        // Each map entry becomes its own UPDATE on the row just inserted, matched by set and sno.
        for (auto it = columns.begin(); it != columns.end(); ++it)
            c.execute(QStringLiteral("UPDATE REPLACE_COND SET ") + it.key() +
                          QStringLiteral(" = ? WHERE REPLACE_COND_NO = ? AND SNO = ?"),
                      {it.value(), set, sno});
    }

    QString merge(int addressNo, const QString& text) { return send.lm_merge_Text(book, addressNo, text); }
    QString preview(int addressNo, const QString& text) {
        Email_preview p;
        return p.lm_merge_Text(book, addressNo, text);
    }

    QTemporaryDir dir;
    QString book;
    db::Connection c;
    // rows binds to c, so c must stay declared before rows, because members are built in
    // declaration order.
    ReplaceRows rows{c};
    forms::ScriptedMessages messages;
    ReplaceText send;
};
