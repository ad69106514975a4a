#pragma once

#include <QString>

// The HTML form's work file of a run's row, as the print and fax runs both leave it: work/html/<n>.html in
// the program folder, the merged HTML in Shift-JIS (characters it lacks as character references) with a
// CRLF after it, readable by its owner only.
namespace htmlwork {

// n counts the run's rows from 1.
QString path(int n);

// Makes the folder when missing and writes the file anew; false with the reason in problem when it
// could not be written.
bool write(int n, const QString& merged, QString* problem = nullptr);

}  // namespace htmlwork
