#pragma once

#include "platform/fax/FolderFaxProgram.h"
#include "platform/fax/testing/EarlierJobFile.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace fax::testing {
// Empties the folder, its counter included: a fax folder set up afresh. Call under ASSERT_NO_FATAL_FAILURE.
inline void setUpAfresh(const QString& folder) {
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) ASSERT_TRUE(dir.remove(name));
}
}  // namespace fax::testing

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
    QList<int> seen, taken;  // the numbers of the jobs seen (each once) and taken

    // The job's name (fax-<n>-<tag>) as the sender saw it.
    QString job(int n) const { return jobs_.value(n, u"fax-%1"_s.arg(n)); }
    void answer(int n, const QByteArray& what) {
        QFile f(QDir(folder_).filePath(job(n) + u'.' + QString::fromLatin1(what.startsWith("done") ? "done" : "failed")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(what.mid(what.indexOf(':') + 1) + '\n');
    }

private:
    void look() {
        const QDir folder(folder_);
        static const QRegularExpression jobName(uR"(^(fax-(\d+)(-[A-Za-z0-9]+)?)\.txt$)"_s);
        for (const QString& name : folder.entryList({u"fax-*.txt"_s}, QDir::Files)) {
            const QRegularExpressionMatch m = jobName.match(name);
            if (!m.hasMatch()) continue;
            const int n = m.captured(2).toInt();
            if (!seenJobs_.contains(m.captured(1))) {
                seenJobs_.insert(m.captured(1));
                jobs_.insert(n, m.captured(1));
                if (!seen.contains(n)) seen << n;
                if (laggingOutcome) {
                    const QByteArray what = laggingOutcome(n);
                    EXPECT_TRUE(fax::testing::writeEarlierJobFile(
                        folder.filePath(job(n) + u'.' + (what.startsWith("done") ? u"done"_s : u"failed"_s)),
                        what.mid(what.indexOf(':') + 1) + '\n'));
                }
            }
            if (takenJobs_.contains(m.captured(1)) || !takes(n)) continue;
            for (const QString& file : {fax::FolderFaxProgram::pdfName(job(n)), fax::FolderFaxProgram::sidecarName(job(n))})
                EXPECT_TRUE(QFile::rename(folder.filePath(file), QDir(away_.path()).filePath(file)));
            takenJobs_.insert(m.captured(1));
            taken << n;
            if (const QByteArray what = outcome(n); !what.isEmpty()) answer(n, what);
            if (afterTaking) afterTaking();
        }
    }
    QString folder_;
    QHash<int, QString> jobs_;  // number → the name of the last job seen under it
    QSet<QString> seenJobs_, takenJobs_;
    QTemporaryDir away_;
    QTimer timer_;
};
