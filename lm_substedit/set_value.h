#pragma once

#include "lm_substedit/lm_substedit_export.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class replace_create;

// The result value dialog "置換値設定": a new result value under the editor's selected node (the root or a
// branch), or the selected value changed. Its kinds: a fixed text, a text, image or multimedia file, or an
// address field. Closing makes the editor rebuild its tree.
class LM_SUBSTEDIT_EXPORT set_value : public QDialog {
    Q_OBJECT
  public:
    explicit set_value(replace_create& editor);

    QLineEdit* titleEdit;
    QLabel* noteLabel;
    // One a kind, in the order of the kinds: fixed text, text file, image file, multimedia file, field.
    QList<QRadioButton*> kindOptions;
    QList<QLineEdit*> valueEdits;  // the first four kinds' boxes
    QList<QPushButton*> fileButtons;  // the three file kinds' "..."
    QComboBox* fieldCombo;
    QPushButton* okButton;
    QPushButton* cancelButton;

    void onOk();

  protected:
    void done(int result) override;

  private:
    void load();
    void onKind(int kind);
    void chooseFile(int kind);
    int kind() const;

    replace_create& editor_;
};
