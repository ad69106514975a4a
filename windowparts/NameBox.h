#pragma once

#include <QString>

namespace db {
class Connection;
}
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;

namespace treewindow {

// The frame of a tree window's name dialogs (new folder, rename): one label and name box, OK (the default)
// and ｷｬﾝｾﾙ (rejects) below at the right, widthTwips × heightTwips. The dialog connects OK itself.
struct NameBox {
    QLabel* nameLabel;
    QLineEdit* nameEdit;
    QPushButton* okButton;
    QPushButton* cancelButton;
};
NameBox buildNameBox(QDialog* dialog, const QString& label, int widthTwips, int heightTwips);

// The characters table.column holds, read from the file's catalogue; 0 (no limit) when it cannot be read
// (the store then reports the failure) or the column is no sized text.
int columnSize(db::Connection& c, const QString& table, const QString& column);
// A box whose text is stored in table.column takes no more characters than the column holds
// (forms::limitLength), so nothing typed is cut or refused when it is stored.
void limitToColumn(QLineEdit* box, db::Connection& c, const QString& table, const QString& column);

}  // namespace treewindow
