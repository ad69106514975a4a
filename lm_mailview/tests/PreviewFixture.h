#pragma once

#include "addressbook/testing/BookFixture.h"
#include "lm_mailview/LocalBrowser.h"
#include "lm_mailview/lm_mailview.h"
#include "lm_mailview/lm_mailviewFrom.h"
#include "platform/db/Connection.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "platform/grid/FlexGrid.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>

using namespace Qt::StringLiterals;

// What the preview showed for one row: the text tab, the work file behind the HTML tab and the page.
struct Shown {
    QString text;
    QString workFile;
    QString page;
};

// A book with the sample fields (姓 名 メール 誕生日 年齢 DM 備考) and three addresses, a program folder of
// its own, and message boxes and modal windows scripted.
class PreviewFixture : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("LUMARO_HOME", dir.filePath(u"home"_s).toLocal8Bit());
        book = testing_books::makeBook(dir, u"p.lmdb"_s);
        c = db::Connection(book);
        address(1, u"山田"_s, u"太郎"_s, u"メモ一行"_s);
        address(2, QVariant(), QVariant(), QVariant());
        address(40000, u"佐藤"_s, u"花子"_s, QVariant());
    }
    void TearDown() override {
        c.close();
        qunsetenv("LUMARO_HOME");
    }

    void address(int no, const QVariant& family, const QVariant& given, const QVariant& note) {
        c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, NAME1, NAME2, NOTE) VALUES (?, ?, ?, ?)"_s,
                  {no, family, given, note});
    }
    void content(int no, const QVariant& text, const QVariant& html) {
        c.execute(u"INSERT INTO CONTENT (CONTENT_NO, TEXT_CONTENT, HTML_CONTENT, ATTACH_NO, CREATE_DATE) "
                  u"VALUES (?, ?, ?, 0, '2026/01/02')"_s,
                  {no, text, html});
    }

    static QString readFile(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : u"<missing>"_s;
    }
    static Shown shown(lm_mailviewFrom& w) {
        return {w.textView->toPlainText(), readFile(lm_mailviewFrom::workFilePath()), w.htmlView->toPlainText()};
    }

    // Opens the preview through its public class and shows every listed row in turn.
    QList<Shown> previewEachRow(const QString& sql, int contentNo, const QString& sig) {
        QList<Shown> out;
        dialogs.onModal([&](QDialog* d) {
            auto& w = *static_cast<lm_mailviewFrom*>(d);
            for (int row = 0; row < w.addressGrid->rows(); ++row) {
                w.addressGrid->selectRow(row);
                out << shown(w);
            }
            w.closeButton->click();
        });
        Preview().lm_mailview(book, sql, QString::number(contentNo), sig);
        return out;
    }

    QTemporaryDir dir;
    QString book;
    db::Connection c;
    forms::ScriptedMessages messages;
    forms::ScriptedDialogs dialogs;
};
