/*
 * Assembles a set-up dialog from a Parts description and runs its job. build creates the trees,
 * the content label, the optional form options, the title, mark-mode and destination controls,
 * places them on a grid, wires the clicks and loads the trees. A content click asks the takes_
 * predicate whether that content can be used, and the answer gates OK and the form options. OK
 * runs checkTargets, the completeness check and readyToRun, then calls runJob inside an engine
 * session. Preview opens a mail or Word viewer, one per kind, made once and reused.
 */
#include "lumaro/SendSetupForm.h"

#include "addressbook/SelectionSql.h"
#include "addressbook/basCommon.h"
#include "addressbook/basSqlAddress.h"
#include "lm_contentedit/MailPreview.h"
#include "lumaro/MailPreviewLink.h"
#include "lumaro/ProgramState.h"
#include "lumaro/SendSetup.h"
#include "lumaro/frmMain.h"
#include "platform/db/Connection.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/forms/ReportFailure.h"
#include "platform/tree/TreeView.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>

using namespace Qt::StringLiterals;

using basCommon::kNoTarget;
using sendsetup::kNothingChosen;

SendSetupForm::SendSetupForm(QWidget* owner) : QDialog(owner) {}

SendSetupForm::~SendSetupForm() = default;

void SendSetupForm::build(const Parts& parts) {
    // build is meant to run once, before the dialog is shown.
    setObjectName(parts.name);
    setWindowTitle(parts.caption);
    takes_ = parts.takes;

    contentTree = forms::named(new tree::TreeView(this), u"contentTree"_s);
    sendsetup::setTreeImages(contentTree);
    if (parts.account) {
        accountTree = forms::named(new tree::TreeView(this), u"accountTree"_s);
        sendsetup::setTreeImages(accountTree);
        accountList = forms::named(new QListWidget(this), u"accountList"_s);
    }
    contentLabel = forms::named(new QLabel(this), u"contentLabel"_s);
    contentLabel->setAutoFillBackground(true);
    contentLabel->setStyleSheet(u"background: white"_s);
    contentLabel->setFrameShape(QFrame::Box);
    if (parts.forms) formGroup_ = sendsetup::makeFormOptions(this, textOption, htmlOption, wordOption);
    // The title and destination controls are also written through the pointers parts supplies, so
    // the concrete form holds its own handles to them.
    title_ = *parts.title.control = forms::named(new QLineEdit(this), parts.title.name);
    selectModeCombo = forms::named(new QComboBox(this), u"selectModeCombo"_s);
    destination_ = *parts.destination.control = forms::named(new QComboBox(this), parts.destination.name);
    // extraRow is called before the grid exists, so its layout is made without a parent and placed
    // later under parts.extraCaption.
    QLayout* extraRow = parts.extraRow ? parts.extraRow() : nullptr;
    // A form with a tool bar gets no button row, so okButton stays null, and each later use of it
    // checks for that.
    if (!parts.toolBar) {
        previewButton = forms::named(new QPushButton(u"ﾌﾟﾚﾋﾞｭｰ(&P)..."_s, this), u"previewButton"_s);
        okButton = forms::named(new QPushButton(u"実行(&G)"_s, this), u"okButton"_s);
        cancelButton = forms::named(new QPushButton(u"ｷｬﾝｾﾙ(&C)"_s, this), u"cancelButton"_s);
        okButton->setDefault(true);
    }

    auto* grid = new QGridLayout(this);
    if (parts.toolBar) grid->setMenuBar(parts.toolBar);
    // With accounts, the content tree spans two columns beside the account tree and the account
    // list. Without accounts, it spans all four columns.
    if (accountTree) {
        grid->addWidget(contentTree, 0, 0, 1, 2);
        grid->addWidget(accountTree, 0, 2);
        grid->addWidget(accountList, 0, 3);
    } else {
        grid->addWidget(contentTree, 0, 0, 1, 4);
    }
    // Row 0 holds the trees, and rows count on from 1. With form options and no extra row: content
    // label 1, forms 2, title 3, mode and destination 4, buttons 5.
    int row = 1;
    // A caption in the first column, its control across the others.
    auto caption = [&](const QString& text) { grid->addWidget(new QLabel(text, this), row, 0); };
    caption(u"選択されたｺﾝﾃﾝﾂ"_s);
    grid->addWidget(contentLabel, row++, 1, 1, 3);
    if (formGroup_) {
        auto* options = new QHBoxLayout;
        for (QRadioButton* option : {textOption, htmlOption, wordOption}) options->addWidget(option);
        options->addStretch();
        caption(u"使用するｺﾝﾃﾝﾂ種類"_s);
        grid->addLayout(options, row++, 1, 1, 3);
    }
    caption(parts.title.caption);
    grid->addWidget(title_, row++, 1, 1, 3);
    caption(parts.modeCaption);
    // The mode combo and the destination share one row: mode in column 1, the destination's
    // caption in 2, its combo in 3.
    grid->addWidget(selectModeCombo, row, 1);
    grid->addWidget(new QLabel(parts.destination.caption, this), row, 2);
    grid->addWidget(destination_, row++, 3);
    if (extraRow) {
        caption(parts.extraCaption);
        grid->addLayout(extraRow, row++, 1, 1, 3);
    }
    if (okButton) {
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(previewButton);
        buttons->addStretch();
        buttons->addWidget(okButton);
        buttons->addWidget(cancelButton);
        grid->addLayout(buttons, row, 0, 1, 4);
        connect(okButton, &QPushButton::clicked, this, [this] { forms::runReported(this, [this] { onOk(); }); });
        connect(previewButton, &QPushButton::clicked, this, [this] { forms::runReported(this, [this] { onPreview(); }); });
        connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    }
    resize(parts.size);

    connect(contentTree, &tree::TreeView::nodeClicked, this,
            [this](tree::Node* n) { forms::runReported(this, [&] { onContentClick(n); }); });
    if (accountTree)
        connect(accountTree, &tree::TreeView::nodeClicked, this, [this](tree::Node*) {
            // The account list follows the account tree's current node and reads base.mdb.
            forms::runReported(this, [this] { sendsetup::showAccount(accountList, *program::BaseConn, accountNo()); });
        });

    sendsetup::loadTrees(this, contentTree, accountTree);
    sendsetup::fillSelectModes(selectModeCombo);
    // Destinations are filled first, then none is chosen, so the user must pick one before
    // IsSetupComplete can pass.
    if (parts.destinations) parts.destinations(destination_);
    destination_->setCurrentIndex(-1);
    // OK stays disabled until a usable content is clicked, and the form options start cleared.
    if (okButton) okButton->setEnabled(false);
    if (formGroup_) sendsetup::clearFormOptions(formGroup_);
}

// The book's connection, which is null while no book is open. onContentClick treats null as
// unusable.
db::Connection* SendSetupForm::contentConnection() const { return program::AddrConn.get(); }

int SendSetupForm::contentNo() const { return sendsetup::selectedValue(contentTree); }
int SendSetupForm::accountNo() const { return accountTree ? sendsetup::selectedValue(accountTree) : 0; }

// A form without form options always uses code "0", the text form.
QString SendSetupForm::useContent() const {
    return formGroup_ ? sendsetup::chosenForm(textOption, htmlOption, wordOption) : u"0"_s;
}

// The combo's index is passed on as the mark mode.
QString SendSetupForm::targetSql() const { return sendsetup::targetSql(selectModeCombo->currentIndex()); }

// Every choice starts the forms afresh: only the parts the content has can be chosen.
void SendSetupForm::onContentClick(tree::Node* node) {
    // A value of 0 (the root, a folder or no node), or a content takes_ refuses, empties the label
    // and disables OK. For example, value 12 with takes_ true shows the node's text, enables OK
    // and enables only the forms the content has.
    if (formGroup_) sendsetup::clearFormOptions(formGroup_);
    const int value = node ? tree::TreeView::value(node).toInt() : 0;
    db::Connection* conn = contentConnection();
    const bool usable = value > 0 && conn && takes_(*conn, value);
    contentLabel->setText(usable ? tree::TreeView::text(node) : QString());
    if (okButton) okButton->setEnabled(usable);
    if (usable && formGroup_) sendsetup::enableFormOptions(*conn, value, textOption, htmlOption, wordOption);
}

// Every check must pass: a title, a mark mode, a destination with text, a form code, a content,
// and an account whenever the form has an account tree.
bool SendSetupForm::IsSetupComplete() const {
    if (title_->text().isEmpty()) return false;
    if (selectModeCombo->currentText().isEmpty()) return false;
    if (destination_->currentIndex() < 0 || destination_->currentText().isEmpty()) return false;
    if (useContent().isEmpty()) return false;
    return contentNo() != 0 && (!accountTree || accountNo() != 0);
}

void SendSetupForm::onOk() {
    // checkTargets runs first. readyToRun is reached only for a complete set-up, and the dialog is
    // accepted only after runJob returns inside the engine session.
    if (!checkTargets()) return;
    if (!IsSetupComplete()) {
        forms::msgBox(this, kNothingChosen);
        return;
    }
    if (!readyToRun()) return;
    const frmMain* main = program::MainWindow;
    sendsetup::runWithEngine(main->base.ConnectionString, main->db.ConnectionString, [this] { runJob(); });
    accept();
}

void SendSetupForm::onPreview() {
    // Preview needs only a content and, where there is an account tree, an account. The title and
    // destination are not checked.
    if (contentNo() == 0 || (accountTree && accountNo() == 0)) {
        forms::msgBox(this, kNothingChosen);
        return;
    }
    const QString sql = targetSql();
    // A job without a sender account has no signature.
    const QString sig = accountTree ? basCommon::GetAccountSignature(*program::BaseConn, accountNo()) : QString();
    // When no address matches the selection, the user is told there is no target and no viewer
    // opens.
    if (!basSqlAddress::RecordExists(*program::AddrConn, sql)) {
        forms::msgBox(this, kNoTarget);
        return;
    }
    const QString form = useContent();
    // With no form chosen, the method returns without a message, unlike the checks before it.
    if (form.isEmpty()) return;
    const bool word = form == u"2"_s;
    // Each kind's viewer is made on first use and kept in its member for this dialog's later
    // previews.
    std::unique_ptr<MailPreview>& preview = word ? docPreview_ : mailPreview_;
    if (!preview) preview = word ? docpreview::create() : mailpreview::create();
    preview->lm_mailview(program::MainWindow->db.ConnectionString, sql, QString::number(contentNo()), sig);
}
