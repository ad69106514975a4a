#pragma once

#include "addressbook/basCommon.h"
#include "lm_dispatch/SendingWindows.h"
#include "lumaro/tests/MainWindowFixture.h"
#include "platform/tree/TreeView.h"

#include <QDialog>
#include <QStringList>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

// A book with three addresses (山田 marked, 川口 and 山本 not), condition set 7 (NAME1 contains 山) under
// folder 1, a small content library and two accounts; the sending windows recorded ("M:1").
class SendMailTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        path = home.filePath(u"send.lmdb"_s);
        testing_books::makeBook(home, u"send.lmdb"_s, fields());
        {
            db::Connection c(basCommon::MakeConnectString(path));
            fillBook(c);
        }
        program::BaseConn->execute(u"DELETE FROM ACCOUNT"_s);
        addAccount(1, 0, u"F"_s, u"営業"_s);
        program::BaseConn->execute(
            u"INSERT INTO ACCOUNT (ACCOUNT_NO, P_ACCOUNT_NO, KIND, NAME, MAIL_ADDRESS, OFFICE_NAME, OFFICE_SECTION, "
            u"TEL_NUMBER, FAX_NUMBER, TEXT_SIG) VALUES (2, 1, 'A', 'メイン', 'main@example.jp', '', '', "
            u"'03-1111-2222', '03-1111-3333', '署名')"_s);
        window->OpenDatabase(path);
        sendingwindows::setRunner([this](const QString& method, int no) { runs << method + u':' + QString::number(no); });
    }
    void TearDown() override {
        sendingwindows::setRunner({});
        MainWindowTest::TearDown();
    }
    virtual QList<FieldGridRow> fields() const { return testing_books::sampleFields(); }
    virtual void fillBook(db::Connection& c) {
        addAddress(c, 1, u"山田"_s, u"yamada@example.jp"_s, true);
        addAddress(c, 2, u"川口"_s, u"kawaguchi@example.jp"_s, false);
        addAddress(c, 3, u"山本"_s, u"yamamoto@example.jp"_s, false);
        c.execute(u"INSERT INTO FOLDER (FOLDER_NO, P_FOLDER_NO, FOLDER_NAME, SELECT_NO) VALUES (1, 0, '山', 7)"_s);
        c.execute(u"INSERT INTO SELECT_COND (SELECT_NO, SNO, FIELD_ID, USE_TYPE, S_METHOD, S_VAL) "
                  u"VALUES (7, 1, 'NAME1', 'S', '1', '山')"_s);
        c.execute(u"INSERT INTO FOLDER (FOLDER_NO, P_FOLDER_NO, FOLDER_NAME, SELECT_NO) VALUES (2, 0, '無', 8)"_s);
        c.execute(u"INSERT INTO SELECT_COND (SELECT_NO, SNO, FIELD_ID, USE_TYPE, S_METHOD, S_VAL) "
                  u"VALUES (8, 1, 'NAME1', 'S', '1', '該当なし')"_s);
        addFolder(c, 1, 0, u"案内"_s, 0);
        addFolder(c, 2, 1, u"春"_s, 11);
        addContent(c, 11, u"本文"_s, QVariant(), QVariant(), 0);
        addFolder(c, 3, 1, u"文書"_s, 12);
        addContent(c, 12, QVariant(), QVariant(), u"a.doc"_s, 0);
    }
    // The sample fields with FAX2 and FAX3 (no FAX1), for the fax set-up; addFaxNumbers fills both.
    static QList<FieldGridRow> faxFields() {
        QList<FieldGridRow> f = testing_books::sampleFields();
        f << testing_books::textField(u"FAX2"_s, u"FAX番号2"_s, 20) << testing_books::textField(u"FAX3"_s, u"FAX番号3"_s, 20);
        return f;
    }
    static void addFaxNumbers(db::Connection& c) {
        c.execute(u"UPDATE ADDRESS SET FAX2 = '03-2222-000' || ADDRESS_NO, FAX3 = '03-3333-000' || ADDRESS_NO"_s);
    }
    static void addAddress(db::Connection& c, int no, const QString& name1, const QString& mail, bool mark) {
        c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, NAME1, MAIL1) VALUES (?, ?, ?)"_s, {no, name1, mail});
        c.execute(u"INSERT INTO ADDRESS_INFO (ADDRESS_NO, MARK, CREATE_DATE) VALUES (?, ?, '2026/12/14')"_s, {no, mark});
    }
    static void addFolder(db::Connection& c, int no, int parent, const QString& name, int contentNo) {
        c.execute(u"INSERT INTO C_FOLDER (C_FOLDER_NO, P_C_FOLDER_NO, KIND, C_FOLDER_NAME, CONTENT_NO) VALUES (?, ?, ?, ?, ?)"_s,
                  {no, parent, contentNo ? u"C"_s : u"F"_s, name, contentNo});
    }
    static void addContent(db::Connection& c, int no, const QVariant& text, const QVariant& html, const QVariant& doc,
                           int attachNo) {
        c.execute(u"INSERT INTO CONTENT (CONTENT_NO, TEXT_CONTENT, HTML_CONTENT, DOC_FILENAME, ATTACH_NO, CREATE_DATE) "
                  u"VALUES (?, ?, ?, ?, ?, '2026/12/14')"_s,
                  {no, text, html, doc, attachNo});
    }
    static void addAccount(int no, int parent, const QString& kind, const QString& name) {
        program::BaseConn->execute(u"INSERT INTO ACCOUNT (ACCOUNT_NO, P_ACCOUNT_NO, KIND, NAME) VALUES (?, ?, ?, ?)"_s,
                                   {no, parent, kind, name});
    }
    // The next preparation window runs its course (its timer fires at once under test).
    void letPreparationRun() {
        dialogs.onModal([](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), u"送信の準備をしています..."_s);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !d->isVisible(); }, 10000));
        });
    }
    // Selects the node with that key and clicks it, as the user would.
    static void choose(tree::TreeView* t, const QString& key) {
        tree::Node* n = t->node(key);
        ASSERT_NE(n, nullptr) << key.toStdString();
        t->selectNode(n);
        Q_EMIT t->nodeClicked(n);
    }
    // Opens the Dialog of the main window's command and runs script on it; true when it closed.
    // startsJob: the preparation window comes after it and runs its course; then `next` scripts what follows.
    template <class Dialog>
    bool withDialogOf(const QString& command, const std::function<void(Dialog*)>& script, bool startsJob = false,
                      const std::function<void()>& next = {}) {
        bool closed = false;
        dialogs.onModal([&](QDialog* d) {
            auto* f = qobject_cast<Dialog*>(d);
            ASSERT_NE(f, nullptr);
            script(f);
            closed = !f->isVisible();
        });
        if (startsJob) letPreparationRun();
        if (next) next();
        window->menuItem(command)->trigger();
        return closed;
    }
    QString path;
    QStringList runs;
};
