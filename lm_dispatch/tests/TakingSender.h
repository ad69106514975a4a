#pragma once

#include "platform/fax/FolderFaxProgram.h"
#include "platform/fax/testing/EarlierJobFile.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

// Whatever sends a fax folder's jobs, as one that takes each job's two files out of the folder when it takes
// the job and writes the job's outcome file later (or never). Looks at the folder every few milliseconds
// while the run serves its events.
class TakingSender {
public:
    explicit TakingSender(const QString& folder) : folder_(folder) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start(5);
    }
    std::function<bool(int n)> takes = [](int) { return true; };
    // Written as the job is taken ("done", "failed" with a code, or nothing).
    std::function<QByteArray(int n)> outcome = [](int) { return QByteArray(); };
    // Written the moment a job is seen, stamped an hour ago: its outcome by a clock that lags.
    std::function<QByteArray(int n)> laggingOutcome;  // "done", "failed:<code>"
    std::function<void()> afterTaking;
    QList<int> seen, taken;

    void answer(int n, const QByteArray& what) {
        QFile f(QDir(folder_).filePath(u"fax-%1.%2"_s.arg(n).arg(QString::fromLatin1(what.startsWith("done") ? "done" : "failed"))));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(what.mid(what.indexOf(':') + 1) + '\n');
    }

private:
    void look() {
        const QDir folder(folder_);
        for (const QString& name : folder.entryList({u"fax-*.txt"_s}, QDir::Files)) {
            const int n = name.mid(4, name.size() - 8).toInt();
            if (!seen.contains(n)) {
                seen << n;
                if (laggingOutcome) {
                    const QByteArray what = laggingOutcome(n);
                    EXPECT_TRUE(fax::testing::writeEarlierJobFile(
                        folder.filePath(u"fax-%1.%2"_s.arg(n).arg(what.startsWith("done") ? u"done"_s : u"failed"_s)),
                        what.mid(what.indexOf(':') + 1) + '\n'));
                }
            }
            if (taken.contains(n) || !takes(n)) continue;
            for (const QString& file : {fax::FolderFaxProgram::pdfName(n), fax::FolderFaxProgram::sidecarName(n)})
                EXPECT_TRUE(QFile::rename(folder.filePath(file), QDir(away_.path()).filePath(file)));
            taken << n;
            if (const QByteArray what = outcome(n); !what.isEmpty()) answer(n, what);
            if (afterTaking) afterTaking();
        }
    }
    QString folder_;
    QTemporaryDir away_;
    QTimer timer_;
};
