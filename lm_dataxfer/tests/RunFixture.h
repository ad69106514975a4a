#pragma once

#include "lm_dataxfer/ErrorFile.h"
#include "lm_dataxfer/TransferRun.h"
#include "lm_dataxfer/tests/TransferFixture.h"
#include "platform/db/Connection.h"
#include "platform/text/Cp932.h"

#include <QDir>
#include <QMap>

#include <functional>
#include <memory>

// A book of the common fixture (NAME1 NAME2 MAIL1 text, BIRTH date, AGE number, DM yes/no, NOTE memo),
// jobs on it, and the run driven without its window.
class RunFixture : public TransferFixture {
protected:
    void SetUp() override {
        TransferFixture::SetUp();
        book.open(bookConn);
        for (db::Recordset rs = book.query(QStringLiteral("select field_id,field_name,field_size,attr from FIELD"));
             !rs.eof(); rs.moveNext()) {
            const int size = rs.value(2).toInt();
            fields.push_back({rs.text(QStringLiteral("FIELD_NAME")), rs.text(QStringLiteral("FIELD_ID")),
                              QString::number(size > 0 ? size : 2000), rs.text(QStringLiteral("ATTR")), QStringLiteral("0")});
        }
    }
    void TearDown() override {
        book.close();
        TransferFixture::TearDown();
    }

    // A mapping row for a source column: its fields (ids joined by ","), key or not, set method.
    static xfer::MappingRow mapped(const QString& ids, bool key = false, const QString& method = QStringLiteral("2")) {
        xfer::MappingRow r;
        r.names = ids.isEmpty() ? QString() : QStringLiteral("«") + ids + QStringLiteral("»");
        r.ids = ids;
        r.key = key ? QStringLiteral("-1") : QStringLiteral("0");
        r.method = method;
        return r;
    }

    xfer::RunJob job(xfer::TransferMode mode, const QStringList& sources, std::vector<xfer::MappingRow> mapping) {
        xfer::RunJob j;
        j.mode = mode;
        j.sources = sources;
        for (const QString& s : sources) j.headerFlags.setHasHeader(s, tableOf(s), true);
        j.errorFileName = QStringLiteral("20050131060553.CSV");
        j.errorFilePath = QDir(xfer::dataFolder()).filePath(j.errorFileName);
        j.mapping = std::move(mapping);
        j.fields = fields;
        return j;
    }
    static QString tableOf(const QString& csvPath) {
        return QFileInfo(csvPath).completeBaseName() + QStringLiteral("#csv");
    }

    QString csv(const QString& name, const QString& text) { return write(name, text::toCp932(text)); }

    struct Ran {
        xfer::TransferRun::Outcome outcome;
        std::unique_ptr<xfer::TransferRun> run;
        QStringList messages;
    };
    // onServe: called at every record the run reads, with the run and the records read so far; onWrite at
    // every record of the write phase (the second pass and the records read again); onSource as a source is
    // about to be opened.
    Ran runJob(const xfer::RunJob& j, std::function<void(xfer::TransferRun&)> onServe = {},
               std::function<void(xfer::TransferRun&)> onWrite = {},
               std::function<void(const QString& path)> onSource = {}) {
        Ran r;
        xfer::TransferRun::Callbacks cb;
        cb.source = std::move(onSource);
        cb.message = [&r](const QString& text, forms::Icon) { r.messages << text; };
        xfer::TransferRun* self = nullptr;
        cb.serve = [&self, onServe, onWrite](bool input) {
            if (const auto& hook = input ? onServe : onWrite) hook(*self);
        };
        r.run = std::make_unique<xfer::TransferRun>(session, book, j, cb);
        self = r.run.get();
        r.run->setServeInterval(0);
        r.outcome = r.run->run();
        return r;
    }

    void addAddress(int no, const QMap<QString, QVariant>& values) {
        QStringList cols{QStringLiteral("ADDRESS_NO")}, marks{QStringLiteral("?")};
        db::Params p{no};
        for (auto it = values.begin(); it != values.end(); ++it) {
            cols << it.key();
            marks << QStringLiteral("?");
            p << it.value();
        }
        book.execute(QStringLiteral("insert into address(%1) values(%2)").arg(cols.join(u','), marks.join(u',')), p);
        book.execute(QStringLiteral("insert into address_info(address_no,mark,create_date) values(?,0,'2020/01/01')"), {no});
        book.execute(QStringLiteral("update seqno set address=?"), {no});
    }
    QVariant field(int no, const QString& id) {
        return book.scalar(QStringLiteral("select %1 from address where address_no=?").arg(id), {no});
    }
    qint64 count(const QString& sql) { return book.scalar(sql).toLongLong(); }
    QByteArray errorFileBytes(const xfer::RunJob& j) {
        QFile f(j.errorFilePath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QStringList rowOf(const xfer::RowListModel& m, int r) {
        QStringList out;
        for (int c = 0; c < m.columns(); ++c) out << m.cell(r, c);
        return out;
    }

    db::Connection book;
    std::vector<xfer::FieldRow> fields;
};
