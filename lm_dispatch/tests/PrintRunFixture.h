#pragma once

#include "lm_dispatch/PrintRun.h"
#include "lm_dispatch/frmExecutingPrint.h"
#include "lm_dispatch/testing/PrintRunWindow.h"
#include "lm_dispatch/tests/JobFixture.h"
#include "platform/print/Printers.h"
#include "platform/print/testing/PdfReadBack.h"
#include "platform/print/testing/PrivateCups.h"

#include <QProgressBar>
#include <QPushButton>

#include <memory>

// Print jobs run by the real run window on a private CUPS server whose PDF queue is the program's default
// printer; what each job printed is read back from the file the server kept of it.
class PrintRunFixture : public JobFixture {
public:
    static constexpr const char16_t* kQueue = u"lumaro_pdf";

    void SetUp() override {
        if (const QString why = print::testing::PrivateCups::missingPart(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        if (const QString why = print::testing::pdfToolsMissing(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
        JobFixture::SetUp();
        sendingwindows::setRunner({});
        cups = std::make_unique<print::testing::PrivateCups>();
        ASSERT_TRUE(cups->isRunning()) << cups->startError().toStdString();
        ASSERT_TRUE(cups->addQueue(queue())) << cups->lastOutput().toStdString();
        QString error;
        ASSERT_TRUE(print::setDefaultPrinter(queue(), &error)) << error.toStdString();
        // Row order is address order; 40000 is beyond what a 16-bit counter holds.
        addAddress(1, u"山田"_s, u"太郎"_s, u"a@example.jp"_s, false);
        addAddress(2, u"川口"_s, u"<b>花子</b>"_s, u"b@example.jp"_s, false);
        addAddress(40000, u"山本"_s, u"次郎"_s, u"c@example.jp"_s, true);
    }
    void TearDown() override {
        if (!cups) return;
        JobFixture::TearDown();
        cups.reset();
    }
    static QString queue() { return QString::fromUtf16(kQueue); }
    void content(const QVariant& text, const QVariant& html, const QVariant& doc = {}) {
        c.execute(u"DELETE FROM CONTENT"_s);
        c.execute(u"INSERT INTO CONTENT (CONTENT_NO, TEXT_CONTENT, HTML_CONTENT, DOC_FILENAME, CREATE_DATE) "
                  u"VALUES (5, ?, ?, ?, '2026/12/14')"_s,
                  {text, html, doc});
    }
    // A job of every address in the form use, prepared and run by the windows; its number.
    int runJob(const QString& use, std::function<void(frmExecutingPrint*)> beforeRun = {}) {
        letPreparationRun();
        letPrintRunEnd(dialogs, std::move(beforeRun));
        EXPECT_TRUE(Print().exec(5, 0, 0, u"ご案内"_s, use, 0));
        return c.scalar(u"SELECT MAX(SENDBOX_NO) FROM SENDBOX"_s).toInt();
    }
    int errCount(int job) { return c.scalar(u"SELECT ERR_COUNT FROM SENDBOX WHERE SENDBOX_NO = ?"_s, {job}).toInt(); }
    // STATUS/RETRYABLE/DETAIL_CODE by address, in address order.
    QStringList statuses(int job) {
        QStringList out;
        for (db::Recordset rs = c.query(u"SELECT ADDRESS_NO, STATUS || '/' || RETRYABLE || '/' || COALESCE(DETAIL_CODE, '') "
                                        u"FROM SENDLOG WHERE SENDBOX_NO = ? ORDER BY ADDRESS_NO"_s,
                                        {job});
             !rs.eof(); rs.moveNext())
            out << rs.value(0).toString() + u':' + rs.value(1).toString();
        return out;
    }
    // Each print job the queue got: its title, and its pages' text (pages parted by form feeds).
    QList<QPair<QString, QStringList>> printed() {
        EXPECT_TRUE(cups->waitForIdle(queue()));
        QList<QPair<QString, QStringList>> out;
        for (const auto& job : cups->jobs(queue())) {
            EXPECT_TRUE(job.completed) << job.title.toStdString();
            out.append({job.title, print::testing::pdfPages(job.document)});
        }
        return out;
    }
    static QString title(int job, int address) { return PrintRun::jobTitle(job, address); }

    std::unique_ptr<print::testing::PrivateCups> cups;
};
