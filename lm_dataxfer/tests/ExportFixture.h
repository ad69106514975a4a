#pragma once

#include "lm_dataxfer/ExportRun.h"
#include "lm_dataxfer/tests/RunFixture.h"
#include "addressbook/testing/BookFixture.h"

#include <QDir>
#include <QFile>

#include <utility>
#include <vector>

// Exports of the common fixture's book, driven without the writer window, into a folder of their own.
class ExportFixture : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        QDir().mkpath(dir.filePath(QStringLiteral("out")));
        out = QDir(dir.filePath(QStringLiteral("out")));
    }

    struct Shown {
        QString text;
        forms::Buttons buttons;
        forms::Icon icon;
    };
    struct Written {
        xfer::WriteOutcome outcome = xfer::WriteOutcome::Failed;
        QList<Shown> shown;
        QString startedPath;
        qint64 maximum = -1;
        qint64 lastRecord = 0;
        QStringList texts() const {
            QStringList t;
            for (const Shown& s : shown) t << s.text;
            return t;
        }
    };
    // Callbacks that record what the writer shows and answer its questions from `answers` (then OK).
    xfer::WriteCallbacks recording(Written& w, QList<forms::Answer> answers = {}) {
        xfer::WriteCallbacks cb;
        cb.started = [&w](const QString& path, qint64 maximum) {
            w.startedPath = path;
            w.maximum = maximum;
        };
        cb.progress = [&w](qint64 record) { w.lastRecord = record; };
        cb.message = [&w, answers](const QString& text, forms::Buttons buttons, forms::Icon icon) mutable {
            w.shown.append({text, buttons, icon});
            return answers.isEmpty() ? forms::Answer::Ok : answers.takeFirst();
        };
        cb.serve = [] {};
        return cb;
    }

    // An export job: one output column per (title, ids) pair, into out/<name>.
    xfer::RunJob exportJob(const QString& name, const std::vector<std::pair<QString, QString>>& columns, bool header,
                           int condNo = 0, int selectMode = 0) {
        xfer::RunJob j;
        j.mode = xfer::ExportMode;
        for (const auto& [title, ids] : columns) {
            xfer::MappingRow r;
            r.names = title;
            r.ids = ids;
            r.key = QStringLiteral("1");
            j.mapping.push_back(r);
        }
        j.fields = fields;
        j.exportPath = out.filePath(name);
        j.showHeader = header;
        j.exportCondition = {condNo, selectMode};
        return j;
    }
    Written runExport(const xfer::RunJob& j, QList<forms::Answer> answers = {}) {
        Written w;
        w.outcome = xfer::ExportRun(book, j, recording(w, std::move(answers))).run();
        return w;
    }

    static QByteArray bytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Every entry of the output folder, hidden ones included: a staging file left behind shows here.
    QStringList outEntries() const {
        return out.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    void setMarks(const QList<int>& marked) {
        for (int no : marked) book.execute(QStringLiteral("update address_info set mark=1 where address_no=?"), {no});
    }
    // n addresses numbered from first, NAME1 from nameOf, in one transaction.
    void addMany(int first, int n, const std::function<QString(int)>& nameOf) {
        db::Transaction t(book);
        for (int no = first; no < first + n; ++no) {
            book.execute(QStringLiteral("insert into address(address_no,NAME1) values(?,?)"), {no, nameOf(no)});
            book.execute(QStringLiteral("insert into address_info(address_no,mark,create_date) values(?,0,'2020/01/01')"), {no});
        }
        t.commit();
    }

    QDir out;
};
