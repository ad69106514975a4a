#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class cond;

// The yes/no condition editor: the one yes/no row of a field in the set. Its load inserts the row
// when the field has none, inside a transaction on the condition set window's connection that only
// an OK that stores commits.
class yesno_cond : public QDialog {
    Q_OBJECT
public:
    explicit yesno_cond(cond& owner);
    ~yesno_cond() override;

    // Set by the dispatch before load(); held as int, so that no number is cut short.
    int up_select_no = 0;
    int up_sno = 0;
    QString up_field_id;

    // The load step; throws db::Error when the transaction or its statements fail.
    void load();

    bool committed = false;

    void onOk();

    QLabel* fieldLabel;
    QComboBox* choiceCombo;
    QPushButton* okButton;
    QPushButton* cancelButton;

protected:
    void done(int result) override;  // the unload step

private:
    cond& owner_;
    bool inTransaction_ = false;
};
