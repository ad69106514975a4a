#include "lumaro/frmSendDoc.h"

#include "addressbook/SelectionSql.h"
#include "addressbook/basCommon.h"
#include "addressbook/basSqlAddress.h"
#include "addressbook/basSqlContent.h"
#include "lm_dispatch/lm_dispatch.h"
#include "lm_docview/lm_docview.h"
#include "lm_mailview/lm_mailview.h"
#include "lumaro/ProgramState.h"
#include "lumaro/SendSetup.h"
#include "lumaro/SendTrees.h"
#include "lumaro/frmMain.h"
#include "platform/db/Connection.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/KeyPreview.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/forms/ReportFailure.h"
#include "platform/print/Printers.h"
#include "platform/tree/TreeView.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;

using basCommon::kNoTarget;
using sendsetup::kNothingChosen;

frmSendDoc::frmSendDoc(QWidget* owner) : QDialog(owner) {
    setObjectName(u"frmSendDoc"_s);
    setWindowTitle(u"プリント"_s);
    buildControls();
    // The tree never cuts, copies or pastes.
    keyPreview_ = std::make_unique<forms::KeyPreview>(
        this, [this](QKeyEvent* key, QWidget* focus) { return focus == contentTree && forms::isClipboardKey(key); });

    const frmMain* main = program::MainWindow;
    DialogConn = std::make_unique<db::Connection>();
    DialogConn->open(main->db.ConnectionString);
    // Fax drivers are no printers for documents.
    for (const QString& name : print::printerNames())
        if (!name.toUpper().contains(u"FAX"_s)) printerCombo->addItem(name);
    printerCombo->setCurrentIndex(-1);
    sendsetup::fillSelectModes(selectModeCombo);
    okButton->setEnabled(false);
    basCommon::LoadContentTree(*contentTree, main->db.ConnectionString, u"all"_s, u"open"_s, u"close"_s,
                               u"contents"_s);
    contentTree->selectNode(nullptr);
    for (QRadioButton* option : {textOption, htmlOption, wordOption}) option->setEnabled(false);
}

frmSendDoc::~frmSendDoc() = default;

void frmSendDoc::buildControls() {
    contentTree = forms::named(new tree::TreeView(this), u"contentTree"_s);
    sendsetup::setTreeImages(contentTree);
    contentLabel = forms::named(new QLabel(this), u"contentLabel"_s);
    contentLabel->setFrameShape(QFrame::Box);
    contentLabel->setAutoFillBackground(true);
    contentLabel->setStyleSheet(u"background: white"_s);
    formGroup_ = sendsetup::makeFormOptions(this, textOption, htmlOption, wordOption);
    titleEdit = forms::named(new QLineEdit(this), u"titleEdit"_s);
    selectModeCombo = forms::named(new QComboBox(this), u"selectModeCombo"_s);
    printerCombo = forms::named(new QComboBox(this), u"printerCombo"_s);
    folderEdit = forms::named(new QLineEdit(this), u"folderEdit"_s);
    folderButton = forms::named(new QPushButton(u"..."_s, this), u"folderButton"_s);
    okButton = forms::named(new QPushButton(u"実行(&G)"_s, this), u"okButton"_s);
    cancelButton = forms::named(new QPushButton(u"ｷｬﾝｾﾙ(&C)"_s, this), u"cancelButton"_s);
    previewButton = forms::named(new QPushButton(u"ﾌﾟﾚﾋﾞｭｰ(&P)..."_s, this), u"previewButton"_s);
    okButton->setDefault(true);
    okButton->setAutoDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(contentTree, 0, 0, 1, 3);
    grid->addWidget(new QLabel(u"選択されたｺﾝﾃﾝﾂ"_s, this), 1, 0);
    grid->addWidget(contentLabel, 1, 1, 1, 2);
    auto* optionRow = new QHBoxLayout;
    for (QRadioButton* option : {textOption, htmlOption, wordOption}) optionRow->addWidget(option);
    grid->addWidget(new QLabel(u"使用するｺﾝﾃﾝﾂ種類"_s, this), 2, 0);
    grid->addLayout(optionRow, 2, 1, 1, 2);
    grid->addWidget(new QLabel(u"ﾀｲﾄﾙ"_s, this), 3, 0);
    grid->addWidget(titleEdit, 3, 1, 1, 2);
    grid->addWidget(new QLabel(u"作成対象ﾃﾞｰﾀ"_s, this), 4, 0);
    grid->addWidget(selectModeCombo, 4, 1, 1, 2);
    grid->addWidget(new QLabel(u"使用するﾌﾟﾘﾝﾀ"_s, this), 5, 0);
    grid->addWidget(printerCombo, 5, 1, 1, 2);
    grid->addWidget(new QLabel(u"作成場所"_s, this), 6, 0);
    grid->addWidget(folderEdit, 6, 1);
    grid->addWidget(folderButton, 6, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(previewButton);
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    grid->addLayout(buttons, 7, 0, 1, 3);
    resize(520, 520);

    connect(contentTree, &tree::TreeView::nodeClicked, this,
            [this](tree::Node* n) { forms::runReported(this, [&] { onContentClick(n); }); });
    connect(okButton, &QPushButton::clicked, this, [this] { forms::runReported(this, [this] { onOk(); }); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(previewButton, &QPushButton::clicked, this, [this] { forms::runReported(this, [this] { onPreview(); }); });
    connect(folderButton, &QPushButton::clicked, this, [this] { forms::runReported(this, [this] { onFolder(); }); });
}

int frmSendDoc::contentNo() const { return sendsetup::selectedValue(contentTree); }

QString frmSendDoc::useContent() const { return sendsetup::chosenForm(textOption, htmlOption, wordOption); }

// Every selection starts the forms afresh: only the parts the content has can be chosen.
void frmSendDoc::onContentClick(tree::Node* node) {
    sendsetup::clearFormOptions(formGroup_);
    const int value = node ? tree::TreeView::value(node).toInt() : 0;
    const bool usable = value > 0 && DialogConn && basSqlContent::IsPrintContent(*DialogConn, value);
    contentLabel->setText(usable ? tree::TreeView::text(node) : QString());
    okButton->setEnabled(usable);
    if (usable) sendsetup::enableFormOptions(*DialogConn, value, textOption, htmlOption, wordOption);
}

bool frmSendDoc::IsSetupComplete() const {
    if (titleEdit->text().isEmpty()) return false;
    if (selectModeCombo->currentText().isEmpty()) return false;
    if (printerCombo->currentIndex() < 0 || printerCombo->currentText().isEmpty()) return false;
    return !useContent().isEmpty();
}

// Shown only: the job does not read it.
void frmSendDoc::onFolder() {
    const QString folder = forms::getExistingDirectory(this, u"フォルダを選択してください。"_s, folderEdit->text());
    if (!folder.isEmpty()) folderEdit->setText(folder.left(260));
}

void frmSendDoc::onOk() {
    if (!IsSetupComplete()) {
        forms::msgBox(this, kNothingChosen);
        return;
    }
    // A printer gone since the list was made is said here; the job would otherwise print elsewhere.
    QString refused;
    if (!print::setDefaultPrinter(printerCombo->currentText(), &refused)) {
        forms::msgBox(this, refused);
        return;
    }
    DialogConn.reset();
    sendsetup::runWithEngine([this] {
        Print().exec(contentNo(), 0, program::MainWindow->SelectedCond, titleEdit->text(), useContent(),
                     selectModeCombo->currentIndex());
    });
    accept();
}

void frmSendDoc::onPreview() {
    if (contentNo() == 0) {
        forms::msgBox(this, kNothingChosen);
        return;
    }
    const frmMain* main = program::MainWindow;
    const QString sql = sendsetup::targetSql(selectModeCombo->currentIndex());
    if (!basSqlAddress::RecordExists(*program::AddrConn, sql)) {
        forms::msgBox(this, kNoTarget);
        return;
    }
    // A print job has no sender account, so no signature.
    if (textOption->isChecked() || htmlOption->isChecked()) {
        if (!MailPreview) MailPreview = std::make_unique<::Preview>();
        MailPreview->lm_mailview(main->db.ConnectionString, sql, QString::number(contentNo()), QString(), this);
    } else if (wordOption->isChecked()) {
        if (!DocPreview) DocPreview = std::make_unique<lm_docview::Preview>();
        DocPreview->lm_mailview(main->db.ConnectionString, sql, QString::number(contentNo()), QString(), this);
    }
}
