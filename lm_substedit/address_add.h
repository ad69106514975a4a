#pragma once

#include "lm_substedit/lm_substedit_export.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class replace_create;

// The field test dialog "ﾃﾞｰﾀﾍﾞｰｽ項目の設定": the field a new field test under the editor's selected node
// tests. OK stores the node and rebuilds the editor's tree.
class LM_SUBSTEDIT_EXPORT address_add : public QDialog {
    Q_OBJECT
  public:
    explicit address_add(replace_create& editor);

    QLabel* fieldLabel = nullptr;
    QComboBox* fieldCombo = nullptr;  // the field names
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

    void onOk();

  private:
    replace_create& editor_;
};
