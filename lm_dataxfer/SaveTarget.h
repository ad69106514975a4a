#pragma once

#include <QString>

class QWidget;

namespace xfer {

// The kinds a transfer writes, kept as typed in its save dialogs whatever filter is chosen: the path
// decides between text and workbook.
inline const QString kTransferFilePatterns = QStringLiteral("*.xls *.csv *.txt");

// A chosen output file that exists already: the question "…上書きしますか？" (OK, Cancel). OK leaves it
// where it is: the writer replaces it only with a complete new file. False when the user cancelled, or
// for a folder at the path or a file this process has open (the open book, its -wal or -shm; said
// without the question): "そのファイルは使用中です。".
bool clearSaveTarget(QWidget* parent, const QString& path);

// The save dialog of the manual screens' lists ("マージ用ファイル名を入力して保存", CSV or text) from
// startFolder, with the question above; "" when nothing is to be written.
QString chooseListFile(QWidget* parent, const QString& startFolder);

}  // namespace xfer
