/*
 * Builds test workbooks by writing sheets of QVariant cells as flat OpenDocument XML and having a
 * headless soffice convert them to Excel 97 files. cell() renders one value and fods() wraps the
 * cells of every sheet into one document. makeWorkbooks() writes one .fods per book under work/in,
 * converts them all in a single run into work/out, then moves each result to its target path.
 * convertTextToWorkbook() instead feeds a text file through the CSV input filter. Failures come
 * back as a message, and an empty string means success.
 */
#include "platform/sources/testing/Workbooks.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace sources::testing {
namespace {

// `&` is replaced first, so the `&` of entities added later is not escaped again: `a<b` becomes
// `a&lt;b`, not `a&amp;lt;b`.
QString escaped(QString s) {
    return s.replace(u'&', u"&amp;"_s).replace(u'<', u"&lt;"_s).replace(u'>', u"&gt;"_s).replace(u'"', u"&quot;"_s);
}

QString cell(const QVariant& v) {
    // A Formula is checked before the plain switch below, whose default would write it as a string
    // cell.
    if (v.metaType() == QMetaType::fromType<Formula>()) {
        const Formula f = v.value<Formula>();
        const QString formula = u" table:formula=\""_s + escaped(f.formula) + u'"';
        // The stored result's type picks the value attributes written beside the formula, and the
        // style that matches that type.
        switch (f.result.typeId()) {
        case QMetaType::Double:
            // Seventeen significant digits are enough for any double to read back as the same
            // value; 0.1 is written as 0.10000000000000001.
            return u"<table:table-cell"_s + formula + u" office:value-type=\"float\" office:value=\""_s +
                   QString::number(f.result.toDouble(), 'g', 17) + u"\"/>"_s;
        case QMetaType::Bool:
            return u"<table:table-cell table:style-name=\"yesno\""_s + formula +
                   u" office:value-type=\"boolean\" office:boolean-value=\""_s +
                   (f.result.toBool() ? u"true"_s : u"false"_s) + u"\"/>"_s;
        case QMetaType::QDate:
            return u"<table:table-cell table:style-name=\"day\""_s + formula +
                   u" office:value-type=\"date\" office:date-value=\""_s + f.result.toDate().toString(Qt::ISODate) +
                   u"\"/>"_s;
        case QMetaType::QString:
            // LibreOffice keeps a text result only from the cell's paragraph.
            return u"<table:table-cell"_s + formula + u" office:value-type=\"string\"><text:p>"_s +
                   escaped(f.result.toString()) + u"</text:p></table:table-cell>"_s;
        // Any other result, an invalid QVariant among them, is written as the text #DIV/0!.
        default:
            return u"<table:table-cell"_s + formula +
                   u" office:value-type=\"string\"><text:p>#DIV/0!</text:p></table:table-cell>"_s;
        }
    }
    switch (v.typeId()) {
    // An invalid QVariant gives an empty cell. Int is written as a float, like Double.
    case QMetaType::UnknownType: return u"<table:table-cell/>"_s;
    case QMetaType::Double:
    case QMetaType::Int:
        return u"<table:table-cell office:value-type=\"float\" office:value=\""_s +
               QString::number(v.toDouble(), 'g', 17) + u"\"/>"_s;
    case QMetaType::Bool:
        return u"<table:table-cell table:style-name=\"yesno\" office:value-type=\"boolean\" office:boolean-value=\""_s +
               (v.toBool() ? u"true"_s : u"false"_s) + u"\"/>"_s;
    case QMetaType::QDate:
        return u"<table:table-cell table:style-name=\"day\" office:value-type=\"date\" office:date-value=\""_s +
               v.toDate().toString(Qt::ISODate) + u"\"/>"_s;
    case QMetaType::QDateTime:
        // Local date and time to the second, with no zone and no fraction, shown through the
        // "moment" style.
        return u"<table:table-cell table:style-name=\"moment\" office:value-type=\"date\" office:date-value=\""_s +
               v.toDateTime().toString(u"yyyy-MM-ddTHH:mm:ss"_s) + u"\"/>"_s;
    case QMetaType::QTime:
        // Written as an ISO 8601 duration: 09:05:03 becomes PT09H05M03S.
        return u"<table:table-cell table:style-name=\"clock\" office:value-type=\"time\" office:time-value=\""_s +
               v.toTime().toString(u"'PT'HH'H'mm'M'ss'S'"_s) + u"\"/>"_s;
    default:
        // Everything else, QString included, goes through toString(), escaped, as the cell's
        // paragraph.
        return u"<table:table-cell office:value-type=\"string\"><text:p>"_s + escaped(v.toString()) +
               u"</text:p></table:table-cell>"_s;
    }
}

QByteArray fods(const QList<Sheet>& sheets) {
    // The style names declared here (day, moment, yesno, clock) must match those cell() writes.
    QString x = uR"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:automatic-styles>
 <number:date-style style:name="ymd"><number:year number:style="long"/><number:text>/</number:text><number:month number:style="long"/><number:text>/</number:text><number:day number:style="long"/></number:date-style>
 <number:date-style style:name="ymdhms"><number:year number:style="long"/><number:text>/</number:text><number:month number:style="long"/><number:text>/</number:text><number:day number:style="long"/><number:text> </number:text><number:hours number:style="long"/><number:text>:</number:text><number:minutes number:style="long"/><number:text>:</number:text><number:seconds number:style="long"/></number:date-style>
 <number:time-style style:name="hms"><number:hours number:style="long"/><number:text>:</number:text><number:minutes number:style="long"/><number:text>:</number:text><number:seconds number:style="long"/></number:time-style>
 <number:boolean-style style:name="tf"><number:boolean/></number:boolean-style>
 <style:style style:name="day" style:family="table-cell" style:data-style-name="ymd"/>
 <style:style style:name="moment" style:family="table-cell" style:data-style-name="ymdhms"/>
 <style:style style:name="yesno" style:family="table-cell" style:data-style-name="tf"/>
 <style:style style:name="clock" style:family="table-cell" style:data-style-name="hms"/>
</office:automatic-styles>
<office:body><office:spreadsheet>
)"_s;
    // Each sheet is one table and each row one table-row, with cells in order. No column count is
    // declared, so rows may differ in length.
    for (const Sheet& s : sheets) {
        x += u"<table:table table:name=\""_s + escaped(s.name) + u"\">\n"_s;
        for (const auto& row : s.rows) {
            x += u"<table:table-row>"_s;
            for (const QVariant& v : row) x += cell(v);
            x += u"</table:table-row>\n"_s;
        }
        x += u"</table:table>\n"_s;
    }
    x += u"</office:spreadsheet></office:body></office:document>\n"_s;
    return x.toUtf8();
}

}  // namespace

QString soffice() {
    // Searched for on PATH; empty when it is not found.
    return QStandardPaths::findExecutable(u"soffice"_s);
}

namespace {

// One headless run converting the inputs to .xls into work/out, with a profile of its own.
QString convertToXls(const QDir& work, const QStringList& options, const QStringList& inputs) {
    const QString program = soffice();
    if (program.isEmpty()) return u"LibreOffice (soffice) is not installed"_s;
    work.mkpath(u"out"_s);
    // The profile lives under work, so the run starts from its own settings rather than the
    // user's.
    const QStringList args = QStringList{u"-env:UserInstallation=file://"_s + work.absoluteFilePath(u"profile"_s),
                                         u"--headless"_s} +
                             options +
                             QStringList{u"--convert-to"_s, u"xls:MS Excel 97"_s, u"--outdir"_s, work.absoluteFilePath(u"out"_s)} +
                             inputs;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // Waits at most 180000 ms. A timeout or a nonzero exit returns soffice's merged output as the
    // message.
    if (!p.waitForFinished(180000) || p.exitCode() != 0)
        return u"soffice failed: "_s + QString::fromLocal8Bit(p.readAll());
    return {};
}

QString moveOut(const QString& made, const QString& target) {
    // The old target is removed first, since QFile::rename() does not replace an existing file.
    QFile::remove(target);
    return QFile::rename(made, target) ? QString() : u"soffice made no "_s + made;
}

}  // namespace

QString makeWorkbooks(const QList<std::pair<QString, QList<Sheet>>>& books, const QString& workFolder) {
    const QDir work(workFolder);
    work.mkpath(u"in"_s);
    QStringList inputs;
    for (qsizetype i = 0; i < books.size(); ++i) {
        // Inputs are named by index (book0.fods, book1.fods, …), so out/bookN.xls maps back to
        // books[N].first.
        const QString in = work.absoluteFilePath(u"in/book%1.fods"_s.arg(i));
        QFile f(in);
        // Stops at the first failure; books already moved before it stay in place.
        if (!f.open(QIODevice::WriteOnly) || f.write(fods(books[i].second)) < 0) return u"cannot write "_s + in;
        inputs << in;
    }
    // A single run converts every input.
    if (const QString failure = convertToXls(work, {}, inputs); !failure.isEmpty()) return failure;
    for (qsizetype i = 0; i < books.size(); ++i)
        if (const QString failure = moveOut(work.absoluteFilePath(u"out/book%1.xls"_s.arg(i)), books[i].first); !failure.isEmpty())
            return failure;
    return {};
}

QString convertTextToWorkbook(const QString& source, const QString& filterOptions, const QString& target,
                              const QString& workFolder) {
    const QDir work(workFolder);
    // The filter options follow "CSV:" unchanged.
    if (const QString failure = convertToXls(work, {u"--infilter=CSV:"_s + filterOptions}, {source}); !failure.isEmpty())
        return failure;
    // soffice names its output after the source's complete base name: list.v2.txt gives
    // out/list.v2.xls.
    return moveOut(work.absoluteFilePath(u"out/"_s + QFileInfo(source).completeBaseName() + u".xls"_s), target);
}

}  // namespace sources::testing
