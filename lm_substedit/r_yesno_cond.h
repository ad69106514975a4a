#pragma once

#include "lm_substedit/lm_substedit_export.h"
#include "windowparts/DialogTransaction.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class replace_create;

// The yes/no condition "置換条件の設定" of a yes/no field: one row of the set, はい or いいえ. Its whole
// life is one transaction, committed only by OK; closing makes the editor rebuild its tree.
class LM_SUBSTEDIT_EXPORT r_yesno_cond : public QDialog {
    Q_OBJECT
  public:
    explicit r_yesno_cond(replace_create& editor);  // throws db::Error when the load fails
    ~r_yesno_cond() override;

    bool committed = false;
    QLabel* fieldLabel;
    QComboBox* answerCombo;  // 選択してください, はい, いいえ
    QPushButton* okButton;
    QPushButton* cancelButton;

    void onOk();

  protected:
    void done(int result) override;

  private:
    replace_create& editor_;
    DialogTransaction transaction_;
};
