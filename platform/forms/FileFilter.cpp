/*
 * Turns the program's pipe-separated filter strings into QFileDialog's ";;"-joined form, and adds
 * a chosen filter's extension to a name typed into a save dialog. qtFileFilter walks the
 * description/patterns pairs, splits each patterns part with filterPatterns and builds each entry
 * with qtFilter. withFilterExtension reads the patterns back out of one finished entry with
 * qtFilterPatterns.
 */
#include "platform/forms/FileFilter.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace forms {
namespace {

// The program separates patterns with ';', some descriptions with ',' or spaces.
QStringList filterPatterns(const QString& patterns) {
    // A run of ';', ',' or whitespace counts as one separator, and SkipEmptyParts drops any at
    // either end: "*.txt; *.csv" gives {"*.txt", "*.csv"}.
    static const QRegularExpression separators(u"[;,\\s]+"_s);
    QStringList list = patterns.split(separators, Qt::SkipEmptyParts);
    for (QString& pattern : list) {
        if (pattern == u"*.*") pattern = u"*"_s;
    }
    return list;
}

QString qtFilter(const QString& description, const QStringList& patterns) {
    const QString list = patterns.join(u' ');
    if (description.isEmpty()) return list;
    // A description that already shows its patterns keeps them, written the way Qt reads them.
    if (description.endsWith(u')')) {
        const qsizetype open = description.lastIndexOf(u'(');
        // The slice is the text between the last '(' and the final ')'. For "Text (*.txt;*.csv)"
        // with patterns {"*.txt", "*.csv"} the lists match, so the entry becomes "Text (*.txt
        // *.csv)".
        if (open >= 0 && filterPatterns(description.sliced(open + 1, description.size() - open - 2)) == patterns)
            return QString(description.first(open) + u'(' + list + u')');
    }
    return QString(description + u" ("_s + list + u')');
}

// The patterns of one filter in Qt's form: those in its last parentheses, else the whole text.
QStringList qtFilterPatterns(const QString& qtFilter) {
    QString patterns = qtFilter;
    const qsizetype open = qtFilter.lastIndexOf(u'(');
    if (qtFilter.endsWith(u')') && open >= 0) patterns = qtFilter.sliced(open + 1, qtFilter.size() - open - 2);
    return patterns.split(u' ', Qt::SkipEmptyParts);
}

}  // namespace

QString withFilterExtension(const QString& path, const QString& qtFilter) {
    const QString name = QFileInfo(path).fileName();
    // A path ending in a separator has no file name and comes back unchanged.
    if (name.isEmpty()) return path;
    const QStringList patterns = qtFilterPatterns(qtFilter);
    for (const QString& pattern : patterns)
        if (QDir::match(pattern, name)) return path;
    // Only "*." followed by characters with no wildcard or bracket yields an extension; "*" and
    // "*.x?" are passed over.
    static const QRegularExpression extension(u"^\\*\\.([^*?\\[\\]]+)$"_s);
    for (const QString& pattern : patterns) {
        const QRegularExpressionMatch m = extension.match(pattern);
        if (m.hasMatch()) return QString(path + u'.' + m.captured(1));
    }
    return path;
}

QString qtFileFilter(const QString& vbFilter) {
    const QStringList parts = vbFilter.split(u'|');
    QStringList filters;
    // The test i + 1 < size keeps only complete pairs, so a trailing description without patterns
    // is dropped, and so is a pair whose patterns part is empty.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QStringList patterns = filterPatterns(parts.at(i + 1));
        if (!patterns.isEmpty()) filters.append(qtFilter(parts.at(i).trimmed(), patterns));
    }
    return filters.join(u";;"_s);
}

}  // namespace forms
