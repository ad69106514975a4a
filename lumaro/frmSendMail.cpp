#include "lumaro/frmSendMail.h"

#include "addressbook/SelectionSql.h"
#include "addressbook/basCommon.h"
#include "addressbook/basSqlAccount.h"
#include "addressbook/basSqlAddress.h"
#include "addressbook/basSqlContent.h"
#include "addressbook/basSqlField.h"
#include "lm_contentedit/MailPreview.h"
#include "lm_dispatch/lm_dispatch.h"
#include "lumaro/ProgramState.h"
#include "lumaro/SendSetup.h"
#include "lumaro/SendTrees.h"
#include "lumaro/frmMain.h"
#include "platform/db/Connection.h"
#include "platform/forms/KeyPreview.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/forms/ReportFailure.h"
#include "platform/forms/ToolBarKeys.h"
#include "platform/tree/TreeView.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>
#include <QToolBar>

using namespace Qt::StringLiterals;

using basCommon::kNoTarget;
using sendsetup::kNothingChosen;

frmSendMail::frmSendMail(QWidget* owner) : QDialog(owner) {
    setWindowTitle(u"メール送信"_s);
    buildControls();
    keyPreview_ = sendsetup::loadTrees(this, contentTree, accountTree);
    sendsetup::fillSelectModes(selectModeCombo);
    InitUsingMailType(*program::AddrConn, mailFieldCombo);
    mailFieldCombo->setCurrentIndex(-1);
}

frmSendMail::~frmSendMail() = default;

void frmSendMail::buildControls() {
    toolBar = forms::named(new QToolBar(this), u"toolBar"_s);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    const struct {
        QString key, name, caption;
        QStyle::StandardPixmap picture;
        void (frmSendMail::*handler)();
    } buttons[] = {{u"preview"_s, u"previewButton"_s, u"ﾌﾟﾚﾋﾞｭｰ"_s, QStyle::SP_FileDialogContentsView, &frmSendMail::onPreview},
                   {u"send"_s, u"sendButton"_s, u"送信"_s, QStyle::SP_ArrowRight, &frmSendMail::onSend},
                   {u"cancel"_s, u"cancelButton"_s, u"ｷｬﾝｾﾙ"_s, QStyle::SP_DialogCancelButton, &frmSendMail::onCancel}};
    for (const auto& b : buttons) {
        QAction* a = forms::named(toolBar->addAction(style()->standardIcon(b.picture), b.caption), b.name);
        a->setProperty("Key", b.key);
        connect(a, &QAction::triggered, this, [this, h = b.handler] { forms::runReported(this, [&] { (this->*h)(); }); });
    }
    forms::reachByKeyboard(toolBar);

    contentTree = forms::named(new tree::TreeView(this), u"contentTree"_s);
    accountTree = forms::named(new tree::TreeView(this), u"accountTree"_s);
    sendsetup::setTreeImages(contentTree);
    sendsetup::setTreeImages(accountTree);
    accountList = forms::named(new QListWidget(this), u"accountList"_s);
    contentLabel = forms::named(new QLabel(this), u"contentLabel"_s);
    contentLabel->setFrameShape(QFrame::Panel);
    contentLabel->setFrameShadow(QFrame::Sunken);
    subjectEdit = forms::named(new QLineEdit(this), u"subjectEdit"_s);
    selectModeCombo = forms::named(new QComboBox(this), u"selectModeCombo"_s);
    mailFieldCombo = forms::named(new QComboBox(this), u"mailFieldCombo"_s);

    auto* grid = new QGridLayout(this);
    grid->setMenuBar(toolBar);
    grid->addWidget(contentTree, 0, 0, 1, 2);
    grid->addWidget(accountTree, 0, 2);
    grid->addWidget(accountList, 0, 3);
    grid->addWidget(new QLabel(u"選択されたｺﾝﾃﾝﾂ"_s, this), 1, 0);
    grid->addWidget(contentLabel, 1, 1, 1, 3);
    grid->addWidget(new QLabel(u"ｻﾌﾞｼﾞｪｸﾄ"_s, this), 2, 0);
    grid->addWidget(subjectEdit, 2, 1, 1, 3);
    grid->addWidget(new QLabel(u"送信ｵﾌﾟｼｮﾝ"_s, this), 3, 0);
    grid->addWidget(selectModeCombo, 3, 1);
    grid->addWidget(new QLabel(u"ﾒｰﾙｱﾄﾞﾚｽ"_s, this), 3, 2);
    grid->addWidget(mailFieldCombo, 3, 3);
    resize(760, 440);

    connect(contentTree, &tree::TreeView::nodeClicked, this,
            [this](tree::Node* n) { forms::runReported(this, [&] { onContentClick(n); }); });
    connect(accountTree, &tree::TreeView::nodeClicked, this,
            [this](tree::Node*) { forms::runReported(this, [&] { onAccountClick(); }); });
}

void frmSendMail::InitUsingMailType(db::Connection& conn, QComboBox* combo) {
    for (const QString& id : {u"MAIL1"_s, u"MAIL2"_s, u"MAIL3"_s}) {
        if (!basSqlField::FieldExists(conn, id)) continue;
        const int index = combo->count();
        if (index < 4) MailFieldIds[index] = id;
        combo->addItem(basSqlField::GetFieldName(conn, id));
    }
}

QAction* frmSendMail::button(const QString& key) const {
    for (QAction* a : toolBar->actions())
        if (a->property("Key").toString() == key) return a;
    return nullptr;
}

int frmSendMail::contentNo() const { return sendsetup::selectedValue(contentTree); }
int frmSendMail::accountNo() const { return sendsetup::selectedValue(accountTree); }

void frmSendMail::onContentClick(tree::Node* node) {
    const int value = node ? tree::TreeView::value(node).toInt() : 0;
    const bool usable = value != 0 && basSqlContent::IsMailContent(*program::AddrConn, value);
    contentLabel->setText(usable ? tree::TreeView::text(node) : QString());
}

void frmSendMail::onAccountClick() { sendsetup::showAccount(accountList, *program::BaseConn, accountNo()); }

bool frmSendMail::IsSetupComplete() const {
    if (subjectEdit->text().isEmpty()) return false;
    if (selectModeCombo->currentText().isEmpty()) return false;
    if (mailFieldCombo->currentIndex() < 0 || mailFieldCombo->currentText().isEmpty()) return false;
    return contentNo() != 0 && accountNo() != 0;
}

QString frmSendMail::targetSql() const {
    return sendsetup::targetSql(selectModeCombo->currentIndex());
}

void frmSendMail::onSend() {
    if (!basSqlAddress::RecordExists(*program::AddrConn, targetSql())) {
        forms::msgBox(this, kNoTarget);
        reject();
        return;
    }
    if (!IsSetupComplete()) {
        forms::msgBox(this, kNothingChosen);
        return;
    }
    sendsetup::runWithEngine([this] {
        const int type = mailFieldCombo->currentIndex();
        Mail().exec(contentNo(), accountNo(), program::MainWindow->SelectedCond, subjectEdit->text(), u"0"_s,
                    selectModeCombo->currentIndex(), type < 4 ? MailFieldIds[type] : QString());
        MailPreview_.reset();
    });
    accept();
}

void frmSendMail::onPreview() {
    if (contentNo() == 0 || accountNo() == 0) {
        forms::msgBox(this, kNothingChosen);
        return;
    }
    const QString sql = targetSql();
    const QString sig = basCommon::GetAccountSignature(*program::BaseConn, accountNo());
    if (!basSqlAddress::RecordExists(*program::AddrConn, sql)) {
        forms::msgBox(this, kNoTarget);
        return;
    }
    if (!MailPreview_) MailPreview_ = mailpreview::create();
    MailPreview_->lm_mailview(program::MainWindow->db.ConnectionString, sql, QString::number(contentNo()), sig);
}

void frmSendMail::onCancel() {
    MailPreview_.reset();
    reject();
}
