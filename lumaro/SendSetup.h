#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QButtonGroup;
class QComboBox;
class QDialog;
class QListWidget;
class QRadioButton;
class QWidget;
namespace db {
class Connection;
}
namespace tree {
class TreeView;
}

// What the mail, fax and print set-up dialogs share beyond their trees.
namespace sendsetup {

// The set-up dialogs' own message; an empty selection says basCommon::kNoTarget.
inline const QString kNothingChosen = QStringLiteral("必要な情報が選択されていません");

// The content and account trees of the main window's book and base.mdb, each at its root; Ctrl+C, Ctrl+V
// and Ctrl+X never reach them (a key filter, the dialog's child). accountTree may be none.
void loadTrees(QDialog* dialog, tree::TreeView* contentTree, tree::TreeView* accountTree);
// Adds the name of each of the fields ids that the book has to combo, its id to fieldIds at the item's
// index. The list is not cleared first.
void addFieldChoices(db::Connection& conn, QComboBox* combo, const QStringList& ids, QString (&fieldIds)[4]);
// The id of combo's chosen item in fieldIds; "" for none.
QString chosenField(const QComboBox* combo, const QString (&fieldIds)[4]);
// The three mark modes, the first chosen.
void fillSelectModes(QComboBox* combo);
// The images the trees' loaders name: "all", "open", "close", "contents", "account".
void setTreeImages(tree::TreeView* tree);
// The value of the tree's current node: 0 for none, the root or a folder.
int selectedValue(const tree::TreeView* tree);
// The six lines of an account (name, mail address, office, section, telephone, fax), or none.
void showAccount(QListWidget* list, db::Connection& base, int accountNo);

// The three form options ("ﾃｷｽﾄ", "HTML", "WORD") of parent, named, in a group that keeps one chosen.
QButtonGroup* makeFormOptions(QWidget* parent, QRadioButton*& text, QRadioButton*& html, QRadioButton*& word);
// None of the group's options chosen and none to choose.
void clearFormOptions(QButtonGroup* group);
// Enables each option whose part (text, HTML, Word file) the content has.
void enableFormOptions(db::Connection& conn, int contentNo, QRadioButton* text, QRadioButton* html,
                       QRadioButton* word);
// "0" for text, "1" for HTML, "2" for Word, "" with no option chosen.
QString chosenForm(const QRadioButton* text, const QRadioButton* html, const QRadioButton* word);
// The addresses of the main window's selection in that mark mode (an index of fillSelectModes).
QString targetSql(int selectMode);
// Runs job while the sending engine holds its connections to base.mdb and the book (connection strings).
void runWithEngine(const QString& baseConnection, const QString& bookConnection, const std::function<void()>& job);

}  // namespace sendsetup
