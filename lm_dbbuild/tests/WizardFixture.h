#pragma once

#include "lm_dbbuild/lm_dbbuildForm.h"
#include "lm_dbbuild/makeDB.h"
#include "addressbook/testing/BookFixture.h"
#include "lm_dbbuild/tests/TemplateBase.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "platform/grid/FlexGrid.h"
#include "platform/tree/TreeView.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace Qt::StringLiterals;

// The child of window with that objectName, as the tests find every control; throws when there is none,
// which fails the test at that line.
template <typename T>
T* named(const QObject& window, const QString& name) {
    T* found = window.findChild<T*>(name);
    if (!found) throw std::logic_error("no control named " + name.toStdString());
    return found;
}

// The wizard shown by makeDB on a base of test templates, with every box scripted.
class WizardTest : public ::testing::Test {
protected:
    void SetUp() override {
        base = templatebase::make(dir);
        newBook = dir.filePath(u"new.lmdb"_s);
        fieldGrid = named<grid::FlexGrid>(w, u"fieldGrid"_s);
        templateTree = named<tree::TreeView>(w, u"templateTree"_s);
        useTemplatesButton = named<QPushButton>(w, u"useTemplatesButton"_s);
        removeRowsButton = named<QPushButton>(w, u"removeRowsButton"_s);
        upButton = named<QPushButton>(w, u"upButton"_s);
        downButton = named<QPushButton>(w, u"downButton"_s);
        addFieldButton = named<QPushButton>(w, u"addFieldButton"_s);
        editTemplatesButton = named<QPushButton>(w, u"editTemplatesButton"_s);
        okButton = named<QPushButton>(w, u"okButton"_s);
        cancelButton = named<QPushButton>(w, u"cancelButton"_s);
    }

    // Shows the wizard on path; script plays the user while it is up.
    void run(const QString& path, const std::function<void()>& script) {
        dialogs.onModal([&](QDialog*) {
            if (!w.LoadFailed) {  // else it closes at once
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
            }
            script();
        });
        makeDB().CreateDatabase(path, u"pw"_s, base);
    }

    // The user's clicks on template nodes: the first alone, the others with Ctrl held.
    void pick(const QStringList& keys) {
        bool first = true;
        for (const QString& key : keys) {
            tree::Node* n = templateTree->node(key);
            templateTree->scrollToItem(n);
            QTest::mouseClick(templateTree->viewport(), Qt::LeftButton,
                              first ? Qt::NoModifier : Qt::ControlModifier,
                              templateTree->visualItemRect(n).center());
            first = false;
        }
    }

    QModelIndex cell(int row, int col) const { return fieldGrid->model()->index(row, col); }

    // Double-clicks a cell, puts text in its editor (or picks it from the list) and presses Enter.
    // False when the cell does not open.
    QWidget* openEditor(int row, int col) {
        fieldGrid->scrollTo(cell(row, col));
        const QPoint at = fieldGrid->visualRect(cell(row, col)).center();
        QWidget* view = fieldGrid->viewport();
        QTest::mousePress(view, Qt::LeftButton, {}, at);
        QTest::mouseRelease(view, Qt::LeftButton, {}, at);
        QTest::mouseDClick(view, Qt::LeftButton, {}, at);
        QTest::mouseRelease(view, Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
        return fieldGrid->editWindow();
    }
    bool edit(int row, int col, const QString& text) {
        QWidget* editor = openEditor(row, col);
        if (!editor) return false;
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            const int i = box->findText(text);
            if (i < 0) return false;
            box->setCurrentIndex(i);
        } else {
            qobject_cast<QLineEdit*>(editor)->setText(text);
        }
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        return true;
    }

    // The rows as "no|id|name|type|size|ime|mark|loaded", one a line.
    QString rows() const {
        QStringList out;
        for (int r = 0; r < fieldGrid->rows(); ++r) {
            QStringList cells;
            for (const int c : {0, 1, 2, 3, 4, 5, 8, 9}) cells << fieldGrid->textMatrix(r, c);
            out << cells.join(u'|');
        }
        return out.join(u'\n');
    }

    // Each field of a book as "ID:name:attr:size:ime:seq".
    static QString fields(const QString& conn) {
        db::Connection c(conn);
        QStringList out;
        for (db::Recordset rs = c.query(u"SELECT * FROM FIELD ORDER BY DISP_SEQNO"_s); !rs.eof(); rs.moveNext()) {
            QStringList v;
            for (const char16_t* col : {u"FIELD_ID", u"FIELD_NAME", u"ATTR", u"FIELD_SIZE", u"IME", u"DISP_SEQNO"})
                v << rs.text(QString::fromUtf16(col));
            out << v.join(u':');
        }
        return out.join(u' ');
    }

    QString bookConn(const QString& path) const { return db::makeConnectionString(path, u"pw"_s); }

    static QByteArray bytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // "1" for each of 上へ, << 使用, 削除 and 下へ that is enabled, else "0".
    QString movesEnabled() const {
        QString s;
        for (const QPushButton* b : {upButton, useTemplatesButton, removeRowsButton, downButton})
            s += b->isEnabled() ? u'1' : u'0';
        return s;
    }

    QTemporaryDir dir;
    QString base;
    QString newBook;
    lm_dbbuildForm& w = lm_dbbuildForm::instance();
    forms::ScriptedDialogs dialogs;
    forms::ScriptedMessages messages;

    // The wizard's controls, found by name.
    grid::FlexGrid* fieldGrid = nullptr;
    tree::TreeView* templateTree = nullptr;
    QPushButton* useTemplatesButton = nullptr;
    QPushButton* removeRowsButton = nullptr;
    QPushButton* upButton = nullptr;
    QPushButton* downButton = nullptr;
    QPushButton* addFieldButton = nullptr;
    QPushButton* editTemplatesButton = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
};

// Clicks a grid row, with Ctrl held to add it to the selection.
inline void clickRow(grid::FlexGrid* g, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QRect r = g->visualRect(g->model()->index(row, 1));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, modifiers, r.center());
}
