#pragma once

#include "platform/sources/SourceReader.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QPushButton;
class QToolButton;
namespace grid {
class FlexGrid;
}

namespace xfer {
struct TransferSession;
}

// The source window: the list of files to merge or import, each tested when chosen, the data check,
// and on OK the first file's columns handed to the mapping grid with the profile's stored mapping.
// Shown modally by the mapping screen; OK and Cancel hide it and leave the list in the session
// (SourcePaths), where the run start reads it.
class Merge_file : public QDialog {
    Q_OBJECT
public:
    explicit Merge_file(xfer::TransferSession& session);
    ~Merge_file() override;

    // Caption and file dialog title of the transfer's mode.
    void setModeTexts(const QString& caption, const QString& dialogTitle);

    // The chosen files in the list's order (the runs read them in this order).
    QStringList sourcePaths() const;
    // Empties the list (a profile chosen or made anew) and closes the source.
    void clearFileList();
    // Asks for a file for the list's row (0-based; the empty last row adds one).
    void chooseFile(int row);
    // Steps the mapping screen's record preview through the first source.
    void MoveRecord(bool forward);

    // The first source as OK opened it, at the previewed record; the runs reopen it for every source.
    sources::SourceReader& sourceReader() { return source_; }

    grid::FlexGrid* fileGrid() const { return fileGrid_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void onDelete();
    void onOk();
    void onCancel();
    void onCheck();
    void applyButtonRule();      // Check, delete and OK only with a file in the list
    void applyDeleteRule();      // delete only on a row with a file
    void addEmptyRowIfNeeded();
    int lastRow() const;
    QString fileCell(int row) const;
    bool chooseSourceTable();    // false when no table of the first source has data to map
    void handColumnsToMapping();
    void loadStoredMapping();
    void showColumnNames();
    void showRecordValues();
    void message(const QString& text);

    xfer::TransferSession& session_;
    QLabel* hintLabel_;
    grid::FlexGrid* fileGrid_;
    QToolButton* chooseFileButton_;
    QPushButton* checkButton_;
    QPushButton* deleteButton_;
    QPushButton* okButton_;
    QPushButton* cancelButton_;
    QString dialogTitle_;
    sources::SourceReader source_;
    bool previewAtStart_ = false;  // the preview shows the column names; forward goes to the first record
};
