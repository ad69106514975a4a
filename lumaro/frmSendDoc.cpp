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

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

using namespace Qt::StringLiterals;

using sendsetup::kNoTarget;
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
    selectModeCombo->addItems({u"抽出データすべて"_s, u"抽出データ（マーク以外）"_s, u"マークのみ"_s});
    okButton->setEnabled(false);
    basCommon::LoadContentTree(*contentTree, main->db.ConnectionString, u"all"_s, u"open"_s, u"close"_s,
                               u"contents"_s);
    contentTree->selectNode(nullptr);
    for (QRadioButton* option : {textOption, htmlOption, wordOption}) option->setEnabled(false);
    selectModeCombo->setCurrentIndex(0);
}

frmSendDoc::~frmSendDoc() = default;

void frmSendDoc::buildControls() {
    contentTree = forms::named(new tree::TreeView(this), u"contentTree"_s);
    QStyle* style = QApplication::style();
    contentTree->setImage(u"all"_s, style->standardIcon(QStyle::SP_DirHomeIcon));
    contentTree->setImage(u"open"_s, style->standardIcon(QStyle::SP_DirOpenIcon));
    contentTree->setImage(u"close"_s, style->standardIcon(QStyle::SP_DirClosedIcon));
    contentTree->setImage(u"contents"_s, style->standardIcon(QStyle::SP_FileIcon));
    contentLabel = forms::named(new QLabel(this), u"contentLabel"_s);
    contentLabel->setFrameShape(QFrame::Box);
    contentLabel->setAutoFillBackground(true);
    contentLabel->setStyleSheet(u"background: white"_s);
    textOption = forms::named(new QRadioButton(u"ﾃｷｽﾄ"_s, this), u"textOption"_s);
    htmlOption = forms::named(new QRadioButton(u"HTML"_s, this), u"htmlOption"_s);
    wordOption = forms::named(new QRadioButton(u"WORD"_s, this), u"wordOption"_s);
    formGroup_ = new QButtonGroup(this);
    for (QRadioButton* option : {textOption, htmlOption, wordOption}) formGroup_->addButton(option);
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

int frmSendDoc::contentNo() const {
    const tree::Node* n = contentTree->selectedNode();
    return n ? tree::TreeView::value(n).toInt() : 0;
}

QString frmSendDoc::useContent() const {
    if (textOption->isChecked()) return u"0"_s;
    if (htmlOption->isChecked()) return u"1"_s;
    if (wordOption->isChecked()) return u"2"_s;
    return {};
}

// Every selection starts the forms afresh: only the parts the content has can be chosen.
void frmSendDoc::onContentClick(tree::Node* node) {
    formGroup_->setExclusive(false);
    for (QRadioButton* option : {textOption, htmlOption, wordOption}) {
        option->setChecked(false);
        option->setEnabled(false);
    }
    formGroup_->setExclusive(true);
    const int value = node ? tree::TreeView::value(node).toInt() : 0;
    const bool usable = value > 0 && DialogConn && basSqlContent::IsPrintContent(*DialogConn, value);
    contentLabel->setText(usable ? tree::TreeView::text(node) : QString());
    okButton->setEnabled(usable);
    if (!usable) return;
    db::Recordset content;
    basSqlContent::OpenContent(*DialogConn, content, value);
    if (content.eof()) return;
    textOption->setEnabled(!basCommon::GetFieldText(content, u"TEXT_CONTENT"_s).isEmpty());
    htmlOption->setEnabled(!basCommon::GetFieldText(content, u"HTML_CONTENT"_s).isEmpty());
    wordOption->setEnabled(!basCommon::GetFieldText(content, u"DOC_FILENAME"_s).isEmpty());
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
    const frmMain* main = program::MainWindow;
    Connect k;
    k.SetBaseConnectionString(main->base.ConnectionString);
    k.SetConnectionString(main->db.ConnectionString);
    k.OpenDb();
    Print().exec(contentNo(), 0, main->SelectedCond, titleEdit->text(), useContent(), selectModeCombo->currentIndex());
    k.CloseDb();
    accept();
}

void frmSendDoc::onPreview() {
    if (contentNo() == 0) {
        forms::msgBox(this, kNothingChosen);
        return;
    }
    const frmMain* main = program::MainWindow;
    const QString sql = basCommon::MakeTargetSql(*program::AddrConn, main->SelectedCond, selectModeCombo->currentIndex(), 0);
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
