#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class Preview;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidgetItem;

namespace db {
class Connection;
}
namespace forms {
class KeyPreview;
}
namespace lm_docview {
class Preview;
}
namespace tree {
class TreeView;
using Node = QTreeWidgetItem;
}  // namespace tree

// The document print set-up ("プリント"): a content and the form of it to print (text, HTML, Word), a
// title, which addresses of the main window's selection and the printer; "実行" makes that printer the
// program's default printer and runs the job through the sending engine. Its own connection to the book
// serves the content checks until the job starts.
class frmSendDoc : public QDialog {
    Q_OBJECT
public:
    explicit frmSendDoc(QWidget* owner);
    ~frmSendDoc() override;

    tree::TreeView* contentTree = nullptr;
    QLabel* contentLabel = nullptr;
    QRadioButton* textOption = nullptr;
    QRadioButton* htmlOption = nullptr;
    QRadioButton* wordOption = nullptr;
    QLineEdit* titleEdit = nullptr;
    QComboBox* selectModeCombo = nullptr;
    QComboBox* printerCombo = nullptr;
    QLineEdit* folderEdit = nullptr;
    QPushButton* folderButton = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* previewButton = nullptr;

private:
    void buildControls();
    void onContentClick(tree::Node* node);
    bool IsSetupComplete() const;
    int contentNo() const;  // the value of the tree's current node; 0 for none, the root or a folder
    QString useContent() const;
    void onFolder();
    void onOk();
    void onPreview();

    QButtonGroup* formGroup_ = nullptr;
    std::unique_ptr<db::Connection> DialogConn;
    std::unique_ptr<forms::KeyPreview> keyPreview_;
    std::unique_ptr<::Preview> MailPreview;
    std::unique_ptr<lm_docview::Preview> DocPreview;
};
