#pragma once

#include <QDialog>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class MailPreview;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolBar;
class QTreeWidgetItem;

namespace db {
class Connection;
}
namespace tree {
class TreeView;
using Node = QTreeWidgetItem;
}  // namespace tree

// The form of the mail, fax and print set-up dialogs: the content tree and the chosen content's caption,
// the sender account (tree and details) where the job has one, the content's form (ﾃｷｽﾄ / HTML / WORD)
// where it is chosen, a title, the mark mode, where the job goes, and the commands. Running and previewing
// check what is chosen the same way in each; a dialog names its parts and adds what its job needs.
// It reads the selection, the connection strings and the connections from the main window.
class SendSetupForm : public QDialog {
    Q_OBJECT
public:
    ~SendSetupForm() override;

    tree::TreeView* contentTree = nullptr;
    tree::TreeView* accountTree = nullptr;  // none where the job has no sender account
    QListWidget* accountList = nullptr;
    QLabel* contentLabel = nullptr;
    QRadioButton* textOption = nullptr;  // none where the job always takes the text
    QRadioButton* htmlOption = nullptr;
    QRadioButton* wordOption = nullptr;
    QComboBox* selectModeCombo = nullptr;
    QPushButton* okButton = nullptr;  // none where a toolbar holds the commands
    QPushButton* cancelButton = nullptr;
    QPushButton* previewButton = nullptr;

protected:
    // A control of the dialog's own that the form makes: where it goes, its object name and its caption.
    template <class Control>
    struct Own {
        Control** control = nullptr;
        QString name{}, caption{};
    };
    // What a dialog is made of. A dialog calls build() once from its constructor.
    struct Parts {
        QString name{}, caption{};  // object name and window caption
        // The commands; none: the buttons "ﾌﾟﾚﾋﾞｭｰ(&P)...", "実行(&G)" (on only while the chosen content
        // is one the job takes) and "ｷｬﾝｾﾙ(&C)".
        QToolBar* toolBar = nullptr;
        bool account = true;  // a sender account is chosen
        bool forms = true;    // the content's form is chosen
        // The contents the job takes: their caption shows, and their forms and "実行(&G)" are offered.
        bool (*takes)(db::Connection& conn, int contentNo) = nullptr;
        Own<QLineEdit> title{};
        QString modeCaption{};
        Own<QComboBox> destination{};  // where the job goes: filled by destinations, none chosen
        std::function<void(QComboBox*)> destinations{};
        QString extraCaption{};  // a row of the dialog's own below the lists
        std::function<QLayout*()> extraRow{};
        QSize size{};
    };

    explicit SendSetupForm(QWidget* owner);
    void build(const Parts& parts);

    // The connection the content checks read; none once the dialog has let it go.
    virtual db::Connection* contentConnection() const;
    // Before the completeness check of the run: false ends the command there.
    virtual bool checkTargets() { return true; }
    // After it: false leaves the window as it was.
    virtual bool readyToRun() { return true; }
    // Hands the job to the engine, whose connections are open.
    virtual void runJob() = 0;

    int contentNo() const;       // the value of the tree's current node; 0 for none, the root or a folder
    int accountNo() const;       // likewise; 0 without an account tree
    QString useContent() const;  // "0", "1", "2", or "" with no option chosen; always "0" without options
    QString targetSql() const;   // the selection's addresses in the chosen mark mode
    void onOk();
    void onPreview();

    QLineEdit* title_ = nullptr;
    QComboBox* destination_ = nullptr;

private:
    void onContentClick(tree::Node* node);
    bool IsSetupComplete() const;

    bool (*takes_)(db::Connection&, int) = nullptr;
    QButtonGroup* formGroup_ = nullptr;
    std::unique_ptr<MailPreview> mailPreview_;
    std::unique_ptr<MailPreview> docPreview_;
};
