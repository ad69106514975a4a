#pragma once

#include <QList>
#include <QString>

#include <functional>

// One row of the creation wizard's field grid, as the build reads it.
struct FieldGridRow {
    QString fieldId;     // column 1
    QString fieldName;   // column 2
    QString typeLabel;   // column 3: 文字, 数字, 日付, YESNO, メモ
    QString size;        // column 4: "" for none
    QString imeLabel;    // column 5: ON, OFF or ""
    QString mailLabel;   // column 6
    QString faxLabel;    // column 7
    QString loadedMark;  // column 9: "1" for a field the file already has
};

// Creates an address database file and builds or extends its tables, in one transaction.
// The wizard owns one and keeps its state between tries.
class TableBuilder {
public:
    QString DbFileName;
    QString DbPassword;
    bool TablesBuilt = false;
    bool BuildFailed = false;
    QString CurrentFieldId;

    // Shows a build failure to the user (an OK box with an exclamation icon, title "Lumaro").
    std::function<void(const QString&)> showMessage;

    // Creates the empty file; failures are ignored (the build reports them when it opens the file).
    void CreateDB(const QString& filename);

    // Builds the tables (unless TablesBuilt) and writes the new rows of the grid. On failure: the
    // message, BuildFailed set, nothing left in the file. A failure of the clean-up itself passes
    // on as db::Error, with BuildFailed unchanged.
    void MakeTables(const QString& filename, const QList<FieldGridRow>& rows);

    QString connectionString(const QString& filename) const;
};
