#pragma once

#include "lm_condedit/cond.h"
#include "lm_condedit/folderClass.h"
#include "addressbook/testing/BookFixture.h"
#include "platform/db/Connection.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "platform/grid/FlexGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// A book with the sample fields (姓 名 メール 誕生日 年齢 DM 備考, in that order), the condition set
// window driven through folderClass, and every box and modal window scripted.
class CondTest : public ::testing::Test {
protected:
    void SetUp() override {
        book = testing_books::makeBook(dir, u"c.lmdb"_s);
        c = db::Connection(book);
        klass.CONNECT_STRING = book;
    }

    // SELECT_COND by set and SNO, as "set/sno:FIELD S value method", "set/sno:FIELD D|N from/method to/method"
    // ("-" for a bound not stored) or "set/sno:FIELD B value".
    QString condRows() {
        QStringList out;
        for (db::Recordset rs = c.query(u"SELECT * FROM SELECT_COND ORDER BY SELECT_NO, SNO"_s); !rs.eof(); rs.moveNext()) {
            QString row = rs.text(u"SELECT_NO"_s) + u'/' + rs.text(u"SNO"_s) + u':' + rs.text(u"FIELD_ID"_s) + u' ' +
                          rs.text(u"USE_TYPE"_s);
            const QString type = rs.text(u"USE_TYPE"_s);
            if (type == u"S"_s) row += u' ' + rs.text(u"S_VAL"_s) + u' ' + rs.text(u"S_METHOD"_s);
            if (type == u"D"_s || type == u"N"_s) {
                const QString p = type == u"D"_s ? u"D_"_s : u"N_"_s;
                for (const QString& end : {u"F_"_s, u"T_"_s}) {
                    const QString value = rs.text(p + end + u"VAL"_s);
                    row += u' ' + (value.isEmpty() ? u"-"_s : value + u'/' + rs.text(p + end + u"METHOD"_s));
                }
            }
            if (type == u"B"_s) row += u' ' + rs.text(u"B_VAL"_s);
            out << row;
        }
        return out.join(u" | "_s);
    }
    QString folders() {
        QStringList out;
        for (db::Recordset rs = c.query(u"SELECT * FROM FOLDER ORDER BY FOLDER_NO"_s); !rs.eof(); rs.moveNext())
            out << u"%1<%2:%3/%4/%5"_s.arg(rs.text(u"FOLDER_NO"_s), rs.text(u"P_FOLDER_NO"_s), rs.text(u"FOLDER_NAME"_s),
                                           rs.text(u"COMMENT"_s), rs.text(u"SELECT_NO"_s));
        return out.join(u' ');
    }
    int counter(const QString& name) { return c.scalar(u"SELECT "_s + name + u" FROM SEQNO"_s).toInt(); }
    void addNode(int no, int parent, const QString& name, int selectNo) {
        c.execute(u"INSERT INTO FOLDER (FOLDER_NO, P_FOLDER_NO, FOLDER_NAME, COMMENT, SELECT_NO) VALUES (?, ?, ?, 'c', ?)"_s,
                  {no, parent, name, selectNo});
    }
    void addText(int set, int sno, const QString& field, const QString& value, const QString& method) {
        c.execute(u"INSERT INTO SELECT_COND (SELECT_NO, SNO, FIELD_ID, USE_TYPE, S_VAL, S_METHOD) VALUES (?, ?, ?, 'S', ?, ?)"_s,
                  {set, sno, field, value, method});
    }

    // The library keeps its own copy of the grid code, so the grid is found as the Qt view it is: the
    // field grid of the condition set window, or the condition grid of a value editor.
    static grid::FlexGrid* gridOf(QDialog* d) {
        const QString name = d->objectName() == u"cond"_s ? u"fieldGrid"_s : u"conditionGrid"_s;
        return static_cast<grid::FlexGrid*>(d->findChild<QTableView*>(name, Qt::FindDirectChildrenOnly));
    }
    static void press(QDialog* d, const QString& button) { d->findChild<QPushButton*>(button)->click(); }

    // The condition set grid as the user sees it: "name:text" per row (the visible columns 3 and 5).
    static QStringList shown(grid::FlexGrid* g) {
        QStringList out;
        for (int r = 0; r < g->rows(); ++r) out << g->textMatrix(r, 3) + u':' + g->textMatrix(r, 5);
        return out;
    }
    // The editor grid: "sno value method" per row.
    static QStringList editorRows(grid::FlexGrid* g) {
        QStringList out;
        for (int r = 0; r < g->rows(); ++r)
            out << g->textMatrix(r, 2) + u' ' + g->textMatrix(r, 5) + u' ' + g->textMatrix(r, 6);
        return out;
    }
    static int rowOfField(grid::FlexGrid* g, const QString& fieldId) {
        for (int r = 0; r < g->rows(); ++r)
            if (g->textMatrix(r, g->colIndex(u"field_id"_s)) == fieldId) return r;
        return -1;
    }

    // Opens the value editor of a field's first row with 条件の設定; the editor runs the next script.
    void openField(QDialog* d, const QString& fieldId, std::function<void(QDialog*)> editor) {
        dialogs.onModal(std::move(editor));
        gridOf(d)->selectRow(rowOfField(gridOf(d), fieldId));
        press(d, u"setConditionButton"_s);
    }
    // Fills an editor row as the user would by choosing from the cells.
    static void fill(QDialog* editor, int row, const QString& value, const QString& method) {
        gridOf(editor)->setTextMatrix(row, 5, value);
        gridOf(editor)->setTextMatrix(row, 6, method);
    }
    // A mouse click on a row of a grid (on its column 5, shown in every grid here).
    static void click(QDialog* d, int row) {
        grid::FlexGrid* g = gridOf(d);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(row, 5)).center());
    }
    static void doubleClick(QDialog* d, int row, int col = 5) {
        grid::FlexGrid* g = gridOf(d);
        const QPoint at = g->visualRect(g->model()->index(row, col)).center();
        QTest::mousePress(g->viewport(), Qt::LeftButton, {}, at);  // the view wants the press before
        QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, at);
    }

    QTemporaryDir dir;
    QString book;
    db::Connection c;
    folderClass klass;
    forms::ScriptedDialogs dialogs;
    forms::ScriptedMessages messages;
};
