#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class MailPreview;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QToolBar;

namespace db {
class Connection;
}
namespace forms {
class KeyPreview;
}
class QTreeWidgetItem;
namespace tree {
class TreeView;
using Node = QTreeWidgetItem;
}  // namespace tree

// The mail send set-up ("メール送信"): a content, a sender account, the subject, which addresses of the
// main window's selection and which mail field; "送信" runs the job through the sending engine.
// It reads the selection, the connection strings and the connections from the main window.
class frmSendMail : public QDialog {
    Q_OBJECT
public:
    explicit frmSendMail(QWidget* owner);
    ~frmSendMail() override;

    // Adds the name of each of MAIL1, MAIL2, MAIL3 that the book has to combo, its id to MailFieldIds
    // at the item's index. The list is not cleared first.
    void InitUsingMailType(db::Connection& conn, QComboBox* combo);

    // The toolbar's button with that key ("preview", "send", "cancel").
    QAction* button(const QString& key) const;

    QString MailFieldIds[4];

    tree::TreeView* contentTree = nullptr;
    tree::TreeView* accountTree = nullptr;
    QListWidget* accountList = nullptr;
    QLabel* contentLabel = nullptr;
    QLineEdit* subjectEdit = nullptr;
    QComboBox* selectModeCombo = nullptr;
    QComboBox* mailFieldCombo = nullptr;
    QToolBar* toolBar = nullptr;

private:
    void buildControls();
    void onContentClick(tree::Node* node);
    void onAccountClick();
    bool IsSetupComplete() const;
    int contentNo() const;  // the value of the tree's current node; 0 for none, the root or a folder
    int accountNo() const;
    QString targetSql() const;
    void onSend();
    void onPreview();
    void onCancel();

    forms::KeyPreview* keyPreview_ = nullptr;
    std::unique_ptr<MailPreview> MailPreview_;
};
