#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class replaceForm;

// The substitution folder dialog "置換フォルダの作成": a new folder under the list's selected node
// (mode NewFolder), or the selected folder's new name (RenameFolder, the list sets the caption
// "置換フォルダの修正").
// It writes the row and adds or retitles the node in the list's tree itself.
class replaceFolder : public QDialog {
    Q_OBJECT
  public:
    explicit replaceFolder(replaceForm& list);

    QLabel* nameLabel;
    QLineEdit* nameEdit;
    QPushButton* okButton;
    QPushButton* cancelButton;

  private:
    void onOk();

    replaceForm& list_;
};
