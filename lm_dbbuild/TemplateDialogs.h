#pragma once

#include <QDialog>
#include <QString>

#include "lm_dbbuild/TemplateStore.h"
#include "lm_dbbuild/lm_dbbuild_export.h"

class AccountBrowse;
class QComboBox;
class QLineEdit;
class QPushButton;

// The item editor of the template editor: adds ("5"), modifies ("6") or copies ("9") an item.
class LM_DBBUILD_EXPORT AccountAdd : public QDialog {
    Q_OBJECT

  public:
    explicit AccountAdd(AccountBrowse& browse);

    static QString getATTR(const QString& ATTR);
    // Fills both lists: the attributes, and the IME choice.
    void DefaultAccountAdd();
    // Fills the inputs from a TEMP_FIELD row of the base.
    void loadItem(int key);

    QString OrgFieldId;
    QString OrgFieldName;

    QLineEdit* idEdit;
    QLineEdit* nameEdit;
    QComboBox* attributeCombo;
    QLineEdit* sizeEdit;
    QComboBox* imeCombo;
    QPushButton* okButton;
    QPushButton* cancelButton;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void attributeRule();
    void onIdChanged(const QString& text);
    void onSizeChanged(const QString& text);
    void onOk();

    AccountBrowse& browse_;
};

// The folder dialog of the template editor: adds ("1") or retitles ("2") a folder.
class LM_DBBUILD_EXPORT FolderAdd : public QDialog {
    Q_OBJECT

  public:
    explicit FolderAdd(AccountBrowse& browse);

    QLineEdit* nameEdit;
    QPushButton* okButton;
    QPushButton* cancelButton;

  private:
    void onOk();

    AccountBrowse& browse_;
};
