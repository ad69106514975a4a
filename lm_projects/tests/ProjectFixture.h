/*
 * Gives each test a temporary directory holding a fresh book and base database. It also gives a
 * connection c of its own to that book, for seeding and reading rows, and scripted message boxes
 * and modal windows. navigate opens the navigator through project_admin::Show_Prj and runs the
 * test's script inside the navigator's modal loop. then queues a script for the next dialog the
 * navigator opens. The remaining helpers render table rows, job rows, tree shape, grid rows and
 * button states as compact strings for comparison.
 */
#pragma once

#include "addressbook/ProgramFiles.h"
#include "addressbook/basCommon.h"
#include "addressbook/testing/BookFixture.h"
#include "lm_projects/PRJ_DB.h"
#include "lm_projects/Prj_Nav.h"
#include "lm_projects/lm_projects.h"
#include "platform/db/Connection.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "platform/grid/FlexGrid.h"

#include <QAction>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using projects::Prj_Nav;

// A book and a base.mdb of their own, every box and modal window scripted, and the navigator opened as
// the main window opens it.
class ProjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The home variable points inside the temporary directory, so each test gets a home of its
        // own.
        qputenv("LUMARO_HOME", QFile::encodeName(dir.filePath(u"home"_s)));
        book = testing_books::makeBook(dir, u"book.lmdb"_s);
        const QString basePath = dir.filePath(u"base.mdb"_s);
        programfiles::createBaseDatabase(basePath);
        base = basCommon::MakeConnectString(basePath);
        c.open(book);
        // PRJ_DB() keeps its state from one test to the next, so NewPrjNo is set back to 0 before
        // each.
        projects::PRJ_DB().NewPrjNo = 0;
    }
    void TearDown() override {
        c.close();
        // The connection held inside PRJ_DB() outlives the test unless it is closed here.
        projects::PRJ_DB().AddrConn.close();
        qunsetenv("LUMARO_HOME");
    }

    // Show_Prj shows the navigator modally and returns only after the script closes it. ran proves
    // the handler fired, and current() being null shows that no navigator stays current once it
    // has closed.
    void navigate(const std::function<void(Prj_Nav&)>& script) {
        bool ran = false;
        dialogs.onModal([&](QDialog* d) {
            auto* nav = qobject_cast<Prj_Nav*>(d);
            ASSERT_NE(nav, nullptr);
            ran = true;
            script(*nav);
        });
        project_admin admin;
        admin.Show_Prj(book, base);
        EXPECT_TRUE(ran);
        EXPECT_EQ(Prj_Nav::current(), nullptr);
    }
    // Drives the next dialog the navigator opens.
    template <typename Dialog>
    void then(const std::function<void(Dialog&)>& script) {
        // The script is captured by copy because the handler runs after then has returned, when
        // the referenced argument may already be gone.
        dialogs.onModal([script](QDialog* d) {
            auto* dialog = qobject_cast<Dialog*>(d);
            ASSERT_NE(dialog, nullptr);
            script(*dialog);
        });
    }

    // A PROJECT row numbered by hand (the counter follows), with the job rows of the modes given.
    int addRow(int parent, const QString& kind, const QString& name, int no = 0) {
        // Without an explicit number the row takes SEQNO + 1. SEQNO is then set to whatever number
        // was used, so counter 0 gives row 1 and leaves the counter at 1.
        if (no == 0) no = c.scalar(u"SELECT PRJ_NO FROM SEQNO"_s).toInt() + 1;
        c.execute(u"INSERT INTO PROJECT(PRJ_NO,P_PRJNO,NAME,KIND) VALUES(?,?,?,?)"_s, {no, parent, name, kind});
        c.execute(u"UPDATE SEQNO SET PRJ_NO=?"_s, {no});
        return no;
    }
    void addJobRow(int project, int syoriNo, const QString& syori, const QString& syurui,
                   const QVariant& naiyou = {}, const QVariant& naiyouNo = {}) {
        // Defaulted naiyou and naiyouNo bind as Null, which jobs() prints as empty, as in
        // 3メールコンテンツ=/.
        c.execute(u"INSERT INTO PRJ_DETAIL(PRJ_NO,SYORI_NO,SYORI,SYURUI,NAIYOU,NAIYOU_NO) VALUES(?,?,?,?,?,?)"_s,
                  {project, syoriNo, syori, syurui, naiyou, naiyouNo});
    }
    // PROJECT as "no<parent:kind name" in number order.
    QString rows() {
        QStringList out;
        for (db::Recordset rs = c.query(u"SELECT * FROM PROJECT ORDER BY PRJ_NO"_s); !rs.eof(); rs.moveNext())
            out << u"%1<%2:%3 %4"_s.arg(rs.text(u"PRJ_NO"_s), rs.text(u"P_PRJNO"_s), rs.text(u"KIND"_s), rs.text(u"NAME"_s));
        return out.join(u' ');
    }
    // A project's job rows as "syoriNo syori syurui=naiyou/naiyouNo", in insertion order.
    QString jobs(int project) {
        QStringList out;
        // rowid gives insertion order, which shows where added rows were placed.
        for (db::Recordset rs = c.query(u"SELECT * FROM PRJ_DETAIL WHERE PRJ_NO=? ORDER BY rowid"_s, {project}); !rs.eof();
             rs.moveNext())
            out << u"%1%2%3=%4/%5"_s.arg(rs.text(u"SYORI_NO"_s), rs.text(u"SYORI"_s), rs.text(u"SYURUI"_s),
                                         rs.text(u"NAIYOU"_s), rs.text(u"NAIYOU_NO"_s));
        return out.join(u' ');
    }
    int detailCount() { return c.scalar(u"SELECT COUNT(*) FROM PRJ_DETAIL"_s).toInt(); }

    // Tree keys are the decimal PRJ_NO, with the root at 0.
    static tree::Node* node(Prj_Nav& nav, int key) { return nav.projectTree->node(QString::number(key)); }
    static void click(Prj_Nav& nav, int key) {
        tree::Node* n = node(nav, key);
        ASSERT_NE(n, nullptr) << key;
        // The item is scrolled into view first so its rectangle lies inside the viewport and the
        // click lands on it.
        nav.projectTree->scrollToItem(n);
        QTest::mouseClick(nav.projectTree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          nav.projectTree->visualItemRect(n).center());
    }
    // "1" for each enabled button of 1 2 3 5 6 7 9 10 11 13.
    static QString enabled(Prj_Nav& nav) {
        QString s;
        // For example, 1001000001 means buttons 1, 5 and 13 are on.
        for (int i : {1, 2, 3, 5, 6, 7, 9, 10, 11, 13}) s += nav.button(i)->isEnabled() ? u'1' : u'0';
        return s;
    }
    // The tree as "key:text" with children in brackets.
    static QString shape(Prj_Nav& nav, tree::Node* n = nullptr) {
        QStringList parts;
        // With no node, the walk starts from the top-level items, giving for example 0:ジョブ[1:abc].
        const int count = n ? n->childCount() : nav.projectTree->topLevelItemCount();
        for (int i = 0; i < count; ++i) {
            tree::Node* k = n ? n->child(i) : nav.projectTree->topLevelItem(i);
            QString s = tree::TreeView::key(k) + u':' + tree::TreeView::text(k);
            if (k->childCount()) s += u'[' + shape(nav, k) + u']';
            parts << s;
        }
        return parts.join(u' ');
    }
    // The grid's shown rows as "syori syurui=naiyou" joined by "|".
    static QString grid(Prj_Nav& nav) {
        QStringList out;
        // For example, the account row reads メール発信者=本社.
        for (int r = 0; r < nav.jobGrid->rows(); ++r)
            out << nav.jobGrid->textMatrix(r, Prj_Nav::ColSyori) + nav.jobGrid->textMatrix(r, Prj_Nav::ColSyurui) + u'=' +
                       nav.jobGrid->textMatrix(r, Prj_Nav::ColNaiyou);
        return out.join(u'|');
    }

    // dir is declared first, so it is destroyed last, after the connection c that opened files
    // inside it.
    QTemporaryDir dir;
    QString book, base;
    db::Connection c;
    forms::ScriptedMessages messages;
    forms::ScriptedDialogs dialogs;
};
