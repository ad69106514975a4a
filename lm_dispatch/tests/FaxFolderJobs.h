#pragma once

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

// What a fax folder holds after runs, for the tests that fax into one.
namespace faxfolderjobs {

// The fax numbers of the jobs handed over in the folder (their sidecars' fax= lines), sorted.
inline QStringList faxedNumbers(const QString& folder) {
    QStringList numbers;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("fax-*.txt")}, QDir::Files)) {
        QFile sidecar(QDir(folder).filePath(name));
        if (!sidecar.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : sidecar.readAll().split('\n'))
            if (line.startsWith("fax=")) numbers << QString::fromUtf8(line.mid(4));
    }
    numbers.sort();
    return numbers;
}

// What lies in the folder besides whole jobs (a letter with its sidecar) and the counter: a letter alone, a
// file half written, anything else.
inline QStringList strays(const QString& folder) {
    static const QRegularExpression job(QStringLiteral(R"(^(fax-\d+-[A-Za-z0-9]+)\.(pdf|txt)$)"));
    QStringList left;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (name == QStringLiteral(".lumaro-fax-counter")) continue;
        const QRegularExpressionMatch m = job.match(name);
        if (m.hasMatch() && dir.exists(m.captured(1) + QStringLiteral(".pdf")) && dir.exists(m.captured(1) + QStringLiteral(".txt")))
            continue;
        left << name;
    }
    return left;
}

}  // namespace faxfolderjobs
