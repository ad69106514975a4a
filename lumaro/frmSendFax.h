#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class MailPreview;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTreeWidgetItem;
namespace db {
class Connection;
}
namespace forms {
class KeyPreview;
}
namespace tree {
class TreeView;
using Node = QTreeWidgetItem;
}  // namespace tree

// The fax send set-up ("ＦＡＸ送信"): a fax-capable content and the form of it to send (text, HTML or
// the Word document), a sender account, the job's title, which addresses of the main window's selection
// and which fax field; "実行(&G)" runs the job through the sending engine, "ﾌﾟﾚﾋﾞｭｰ(&P)..." shows it merged.
class frmSendFax : public QDialog {
    Q_OBJECT
public:
    explicit frmSendFax(QWidget* owner);
    ~frmSendFax() override;

    // Adds the name of each of FAX1, FAX2, FAX3 that the book has to combo, its id to FaxFieldIds at the
    // item's index. The list is not cleared first.
    void InitUsingFaxType(db::Connection& conn, QComboBox* combo);

    QString FaxFieldIds[4];

    tree::TreeView* contentTree = nullptr;
    tree::TreeView* accountTree = nullptr;
    QListWidget* accountList = nullptr;
    QLabel* contentLabel = nullptr;
    QRadioButton* textOption = nullptr;
    QRadioButton* htmlOption = nullptr;
    QRadioButton* wordOption = nullptr;
    QLineEdit* titleEdit = nullptr;
    QComboBox* selectModeCombo = nullptr;
    QComboBox* faxFieldCombo = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* previewButton = nullptr;

private:
    void buildControls();
    void clearOptions();
    void onContentClick(tree::Node* node);
    void onAccountClick();
    bool IsSetupComplete() const;
    QString useContent() const;  // "0", "1", "2", or "" with no option chosen
    int contentNo() const;
    int accountNo() const;
    void onOk();
    void onPreview();

    QButtonGroup* options_ = nullptr;
    forms::KeyPreview* keyPreview_ = nullptr;
    std::unique_ptr<MailPreview> MailPreview_;
    std::unique_ptr<MailPreview> DocPreview_;
};
