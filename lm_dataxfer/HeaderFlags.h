#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace xfer {

// Whether the first line of a source holds column names, per source: a text file, or one sheet of a
// workbook, named by its path and table name. The data check sets the flags and the runs read them by
// the same names, so a sheet passed over or a source that cannot be opened moves no flag onto another
// source. A source never marked has no names line.
class HeaderFlags {
public:
    bool hasHeader(const QString& path, const QString& table) const;
    void setHasHeader(const QString& path, const QString& table, bool on);
    // Forgets the flags of every path not listed (sources taken off the list).
    void keepOnly(const QStringList& paths);
    void clear() { flags_.clear(); }
    bool isEmpty() const;  // no source marked

private:
    static QString key(const QString& path, const QString& table) { return path + QChar(0) + table; }
    QHash<QString, bool> flags_;
};

}  // namespace xfer
