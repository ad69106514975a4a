#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// Excel 97-2003 workbooks for tests, written by a headless LibreOffice from a flat OpenDocument file.
namespace sources::testing {

// A formula cell: the formula as LibreOffice writes it ("of:=[.C2]*2") and the result it stores.
struct Formula {
    QString formula;
    QVariant result;  // double, bool, QString or QDate; an invalid QVariant for an error (#DIV/0!)
};

struct Sheet {
    QString name;
    // Rows of cells: QString, double, bool, QDate, QDateTime, QTime, Formula (through QVariant::fromValue),
    // or an invalid QVariant for an empty cell.
    QList<QList<QVariant>> rows;
};

// The soffice program, or "" when LibreOffice is not installed (the test then skips, saying why).
QString soffice();

// Writes each workbook (target path -> sheets) as .xls through one LibreOffice run with a profile of its
// own under workFolder. Returns "" on success, else what went wrong.
QString makeWorkbooks(const QList<std::pair<QString, QList<Sheet>>>& books, const QString& workFolder);

// Reads a text file as LibreOffice Calc reads it with the CSV filter options given ("44,34,64,1,1/2": comma,
// double quote, Shift-JIS, from line 1, column 1 as text) and stores what it read as the .xls target,
// through one run with a profile of its own under workFolder. Returns "" on success, else what went wrong.
QString convertTextToWorkbook(const QString& source, const QString& filterOptions, const QString& target,
                              const QString& workFolder);

}  // namespace sources::testing

Q_DECLARE_METATYPE(sources::testing::Formula)
