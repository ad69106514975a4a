#include "lumaro/frmSendFax.h"

#include "addressbook/SelectionSql.h"
#include "addressbook/basCommon.h"
#include "addressbook/basSqlAddress.h"
#include "addressbook/basSqlContent.h"
#include "addressbook/basSqlField.h"
#include "lm_contentedit/MailPreview.h"
#include "lm_dispatch/lm_dispatch.h"
#include "lumaro/ProgramState.h"
#include "lumaro/MailPreviewLink.h"
#include "lumaro/SendSetup.h"
#include "lumaro/SendTrees.h"
#include "lumaro/frmMain.h"
#include "platform/db/Connection.h"
#include "platform/fax/FaxLineSettings.h"
#include "platform/forms/KeyPreview.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/forms/ReportFailure.h"
#include "platform/tree/TreeView.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;

using basCommon::kNoTarget;
using sendsetup::kNothingChosen;

frmSendFax::frmSendFax(QWidget* owner) : QDialog(owner) {
    setObjectName(u"frmSendFax"_s);
    setWindowTitle(u"ＦＡＸ送信"_s);
    buildControls();
    keyPreview_ = sendsetup::loadTrees(this, contentTree, accountTree);
    sendsetup::fillSelectModes(selectModeCombo);
    InitUsingFaxType(*program::AddrConn, faxFieldCombo);
    faxFieldCombo->setCurrentIndex(-1);
    okButton->setEnabled(false);
    clearOptions();
}

frmSendFax::~frmSendFax() = default;

void frmSendFax::buildControls() {
    contentTree = forms::named(new tree::TreeView(this), u"contentTree"_s);
    accountTree = forms::named(new tree::TreeView(this), u"accountTree"_s);
    sendsetup::setTreeImages(contentTree);
    sendsetup::setTreeImages(accountTree);
    accountList = forms::named(new QListWidget(this), u"accountList"_s);
    contentLabel = forms::named(new QLabel(this), u"contentLabel"_s);
    contentLabel->setAutoFillBackground(true);
    contentLabel->setStyleSheet(u"background: white"_s);
    contentLabel->setFrameShape(QFrame::Box);
    options_ = sendsetup::makeFormOptions(this, textOption, htmlOption, wordOption);
    titleEdit = forms::named(new QLineEdit(this), u"titleEdit"_s);
    selectModeCombo = forms::named(new QComboBox(this), u"selectModeCombo"_s);
    faxFieldCombo = forms::named(new QComboBox(this), u"faxFieldCombo"_s);
    previewButton = forms::named(new QPushButton(u"ﾌﾟﾚﾋﾞｭｰ(&P)..."_s, this), u"previewButton"_s);
    okButton = forms::named(new QPushButton(u"実行(&G)"_s, this), u"okButton"_s);
    cancelButton = forms::named(new QPushButton(u"ｷｬﾝｾﾙ(&C)"_s, this), u"cancelButton"_s);
    okButton->setDefault(true);

    auto* kinds = new QGroupBox(u"使用するｺﾝﾃﾝﾂ種類"_s, this);
    auto* kindRow = new QHBoxLayout(kinds);
    for (QRadioButton* b : {textOption, htmlOption, wordOption}) kindRow->addWidget(b);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(previewButton);
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);

    auto* grid = new QGridLayout(this);
    grid->addWidget(contentTree, 0, 0, 1, 2);
    grid->addWidget(accountTree, 0, 2);
    grid->addWidget(accountList, 0, 3);
    grid->addWidget(new QLabel(u"選択されたｺﾝﾃﾝﾂ"_s, this), 1, 0);
    grid->addWidget(contentLabel, 1, 1, 1, 3);
    grid->addWidget(kinds, 2, 0, 1, 4);
    grid->addWidget(new QLabel(u"ﾀｲﾄﾙ"_s, this), 3, 0);
    grid->addWidget(titleEdit, 3, 1, 1, 3);
    grid->addWidget(new QLabel(u"送信対象ﾃﾞｰﾀ"_s, this), 4, 0);
    grid->addWidget(selectModeCombo, 4, 1);
    grid->addWidget(new QLabel(u"使用するFAXNOﾀｲﾌﾟ"_s, this), 4, 2);
    grid->addWidget(faxFieldCombo, 4, 3);
    grid->addLayout(buttons, 5, 0, 1, 4);
    resize(760, 480);

    connect(contentTree, &tree::TreeView::nodeClicked, this,
            [this](tree::Node* n) { forms::runReported(this, [&] { onContentClick(n); }); });
    connect(accountTree, &tree::TreeView::nodeClicked, this,
            [this](tree::Node*) { forms::runReported(this, [&] { onAccountClick(); }); });
    connect(okButton, &QPushButton::clicked, this, [this] { forms::runReported(this, [this] { onOk(); }); });
    connect(previewButton, &QPushButton::clicked, this, [this] { forms::runReported(this, [this] { onPreview(); }); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void frmSendFax::InitUsingFaxType(db::Connection& conn, QComboBox* combo) {
    for (const QString& id : {u"FAX1"_s, u"FAX2"_s, u"FAX3"_s}) {
        if (!basSqlField::FieldExists(conn, id)) continue;
        const int index = combo->count();
        if (index < 4) FaxFieldIds[index] = id;
        combo->addItem(basSqlField::GetFieldName(conn, id));
    }
}

void frmSendFax::clearOptions() { sendsetup::clearFormOptions(options_); }

int frmSendFax::contentNo() const { return sendsetup::selectedValue(contentTree); }
int frmSendFax::accountNo() const { return sendsetup::selectedValue(accountTree); }

void frmSendFax::onContentClick(tree::Node* node) {
    clearOptions();
    const int value = node ? tree::TreeView::value(node).toInt() : 0;
    if (value <= 0 || !basSqlContent::IsFaxContent(*program::AddrConn, value)) {
        contentLabel->clear();
        okButton->setEnabled(false);
        return;
    }
    contentLabel->setText(tree::TreeView::text(node));
    okButton->setEnabled(true);
    sendsetup::enableFormOptions(*program::AddrConn, value, textOption, htmlOption, wordOption);
}

void frmSendFax::onAccountClick() { sendsetup::showAccount(accountList, *program::BaseConn, accountNo()); }

QString frmSendFax::useContent() const { return sendsetup::chosenForm(textOption, htmlOption, wordOption); }

bool frmSendFax::IsSetupComplete() const {
    if (titleEdit->text().isEmpty()) return false;
    if (selectModeCombo->currentText().isEmpty()) return false;
    if (faxFieldCombo->currentIndex() < 0 || faxFieldCombo->currentText().isEmpty()) return false;
    if (useContent().isEmpty()) return false;
    return contentNo() != 0 && accountNo() != 0;
}

// No test for targets here: an empty selection prepares nothing in the engine.
void frmSendFax::onOk() {
    if (!IsSetupComplete()) {
        forms::msgBox(this, kNothingChosen);
        return;
    }
    // A job prepared for a line that is not there would only wait in the send box.
    if (!fax::offerLineSettings(this)) return;
    sendsetup::runWithEngine([this] {
        const int type = faxFieldCombo->currentIndex();
        Fax().exec(contentNo(), accountNo(), program::MainWindow->SelectedCond, titleEdit->text(), useContent(),
                   selectModeCombo->currentIndex(), type < 4 ? FaxFieldIds[type] : QString());
    });
    accept();
}

void frmSendFax::onPreview() {
    if (contentNo() == 0 || accountNo() == 0) {
        forms::msgBox(this, kNothingChosen);
        return;
    }
    const QString sql = sendsetup::targetSql(selectModeCombo->currentIndex());
    const QString sig = basCommon::GetAccountSignature(*program::BaseConn, accountNo());
    if (!basSqlAddress::RecordExists(*program::AddrConn, sql)) {
        forms::msgBox(this, kNoTarget);
        return;
    }
    const QString form = useContent();
    if (form.isEmpty()) return;
    std::unique_ptr<MailPreview>& preview = form == u"2"_s ? DocPreview_ : MailPreview_;
    if (!preview) preview = form == u"2"_s ? docpreview::create() : newMailPreview();
    preview->lm_mailview(program::MainWindow->db.ConnectionString, sql, QString::number(contentNo()), sig);
}
