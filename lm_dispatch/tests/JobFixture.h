#pragma once

#include "addressbook/ProgramFiles.h"
#include "addressbook/basCommon.h"
#include "addressbook/testing/BookFixture.h"
#include "lm_dispatch/SendingWindows.h"
#include "lm_dispatch/lm_dispatch.h"
#include "platform/db/Connection.h"
#include "platform/db/OpenFiles.h"
#include "platform/fax/FaxSettings.h"
#include "platform/fax/testing/FakeFax.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using testing_books::textField;
using testing_books::typedField;

// A real book and base.mdb, the library connected to them, message boxes and modal windows scripted,
// and the sending windows recorded instead of shown ("M:1" = the mail window for job 1).
class JobFixture : public ::testing::Test {
public:
    void SetUp() override {
        book = testing_books::makeBook(dir, u"job.lmdb"_s, fields());
        c = db::Connection(book);
        const QString basePath = dir.filePath(u"base.mdb"_s);
        programfiles::createBaseDatabase(basePath);
        Connect k;
        k.SetBaseConnectionString(basCommon::MakeConnectString(basePath));
        k.SetConnectionString(book);
        ASSERT_TRUE(k.OpenDb());
        sendingwindows::setRunner([this](const QString& method, int no) { runs << method + u':' + QString::number(no); });
        // A fax line set up: without one no fax job is made.
        fax::setProgramFactory([] { return std::make_unique<fax::testing::FakeFaxProgram>(); });
    }
    void TearDown() override {
        Connect().CloseDb();
        sendingwindows::setRunner({});
        fax::setProgramFactory({});
    }
    virtual QList<FieldGridRow> fields() const {
        return {textField(u"NAME1"_s, u"姓"_s, 60), textField(u"NAME2"_s, u"名"_s, 60), textField(u"MAIL1"_s, u"メール1"_s, 100),
                textField(u"MAIL2"_s, u"メール2"_s, 200), textField(u"FAX1"_s, u"FAX1"_s, 20),
                typedField(u"AGE"_s, u"年齢"_s, u"数字"_s), typedField(u"BIRTH"_s, u"誕生日"_s, u"日付"_s)};
    }
    void addAddress(int no, const QVariant& name1, const QVariant& name2, const QVariant& mail1, bool mark,
                    const QVariant& age = {}, const QVariant& birth = {}) {
        c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, NAME1, NAME2, MAIL1, MAIL2, FAX1, AGE, BIRTH) "
                  u"VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s,
                  {no, name1, name2, mail1, u"m2-%1@example.jp"_s.arg(no), u"03-0000-%1"_s.arg(no), age, birth});
        c.execute(u"INSERT INTO ADDRESS_INFO (ADDRESS_NO, MARK, CREATE_DATE) VALUES (?, ?, '2026/12/14')"_s, {no, mark});
    }
    void addCondition(int set, int sno, const QString& field, const QString& type, const QVariantList& values = {}) {
        testing_books::addCondition(c, set, sno, field, type, values);
    }
    // The next preparation window runs its course (its timer fires at once under test); remembers the
    // progress bar's range and last value.
    void letPreparationRun() {
        dialogs.onModal([this](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), u"送信の準備をしています..."_s);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !d->isVisible(); }, 10000));
        });
    }
    bool mailJob(int cond, int mode, const QString& type = u"MAIL1"_s, const QString& subject = u"ご案内"_s) {
        letPreparationRun();
        return Mail().exec(5, 7, cond, subject, u"0"_s, mode, type);
    }
    // The log rows of a job, one text each: ADDRESS_NO|TO_NAME|TO_ADDRESS|STATUS|RETRYABLE|DETAIL_CODE|FAX_REQUESTNO
    QStringList logRows(int job) {
        QStringList out;
        for (db::Recordset rs = c.query(u"SELECT * FROM SENDLOG WHERE SENDBOX_NO = ? ORDER BY ADDRESS_NO"_s, {job});
             !rs.eof(); rs.moveNext()) {
            QStringList parts;
            for (const QString& col : {u"ADDRESS_NO"_s, u"TO_NAME"_s, u"TO_ADDRESS"_s, u"STATUS"_s, u"RETRYABLE"_s,
                                       u"DETAIL_CODE"_s, u"FAX_REQUESTNO"_s})
                parts << rs.text(col);
            out << parts.join(u'|');
        }
        return out;
    }
    QList<int> logAddresses(int job) {
        QList<int> out;
        for (db::Recordset rs = c.query(u"SELECT ADDRESS_NO FROM SENDLOG WHERE SENDBOX_NO = ? ORDER BY ADDRESS_NO"_s, {job});
             !rs.eof(); rs.moveNext())
            out << rs.value(0).toInt();
        return out;
    }
    // A file of the test's own; call under ASSERT_NO_FATAL_FAILURE.
    // The program folder is folder (with its work folder) for as long as what this returns lives.
    [[nodiscard]] static auto programFolderAt(const QString& folder) {
        const QByteArray before = qgetenv("LUMARO_HOME");
        qputenv("LUMARO_HOME", folder.toLocal8Bit());
        QDir().mkpath(folder + u"/work/html"_s);
        return qScopeGuard([before] {
            if (before.isNull()) qunsetenv("LUMARO_HOME");
            else qputenv("LUMARO_HOME", before);
        });
    }
    static void writeBytes(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The descriptors the process holds on the book, one per open connection: when a run's window came up,
    // and at each step of the run.
    struct BookOpenings {
        explicit BookOpenings(const QString& book) : path(book) {}
        QString path;
        int atStart = -1;
        QList<int> during;
        void start() { atStart = db::descriptorsOn(path); }
        void step() { during << db::descriptorsOn(path); }
    };
    BookOpenings bookOpenings() const { return BookOpenings(c.dataSource()); }
    // A document for the fake word processor, its text the body, in the test's folder; its path.
    QString letterFile(const QString& text) {
        const QString path = dir.filePath(u"letter.doc"_s);
        writeBytes(path, text.toUtf8());
        return path;
    }
    int count(const QString& table) { return c.scalar(u"SELECT COUNT(*) FROM "_s + table).toInt(); }
    int counter() { return c.scalar(u"SELECT SENDBOX FROM SEQNO WHERE SEQNO_ID = '00000000'"_s).toInt(); }

    QTemporaryDir dir;
    QString book;
    db::Connection c;
    forms::ScriptedDialogs dialogs;
    forms::ScriptedMessages messages;
    QStringList runs;
};
