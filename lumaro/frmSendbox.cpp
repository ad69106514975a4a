#include "lumaro/frmSendbox.h"

#include "addressbook/basCommon.h"
#include "addressbook/basSqlContent.h"
#include "addressbook/basSqlSendbox.h"
#include "addressbook/basSqlSendlog.h"
#include "lm_dispatch/lm_dispatch.h"
#include "lm_contentedit/MailPreview.h"
#include "lumaro/GridRows.h"
#include "lumaro/ProgramState.h"
#include "lumaro/SendSetup.h"
#include "lumaro/MailPreviewLink.h"
#include "lumaro/frmMain.h"
#include "lumaro/frmSendlog.h"
#include "platform/db/Connection.h"
#include "platform/forms/Named.h"
#include "platform/forms/ReportFailure.h"
#include "platform/grid/FlexGrid.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

enum Column { SendboxNo, ContentNo, AccountNo, UseContent, Type, Subject, ContentName, Date, AllCount, ErrCount };
constexpr int kWidths[] = {3100, 300, 300, 300, 600, 2800, 2800, 1300, 1000, 1000};  // twips, by column

QString contentName(db::Connection& c, int contentNo) {
    db::Recordset rows;
    basSqlContent::OpenContentFolder(c, rows, contentNo);
    return rows.eof() ? QString() : basCommon::GetFieldText(rows, u"C_FOLDER_NAME"_s);
}

// A run that was killed or stopped leaves rows unsent (STATUS '9') and ERR_COUNT as it was: such a job
// shows its rows not done, as the end of a run would count them, so that it asks for a retry. No run
// goes on while this window lists: the run window is modal too.
QString errorCount(db::Connection& c, int sendboxNo, const QString& stored) {
    if (basSqlSendlog::CountSendlogUnsent(c, sendboxNo) == 0) return stored;
    return QString::number(basSqlSendlog::CountSendlogNotDone(c, sendboxNo));
}

}  // namespace

frmSendbox::frmSendbox(QWidget* parent) : QDialog(parent) {
    setObjectName(u"frmSendbox"_s);
    setWindowTitle(u"送信ＢＯＸ"_s);
    jobGrid = makeJobListGrid(this, u"jobGrid"_s);
    jobGrid->setMultiRowSelection(true);
    auto button = [this](const QString& caption, const QString& name) {
        return forms::named(new QPushButton(caption, this), name);
    };
    previewButton = button(u"送信内容表示(&S)..."_s, u"previewButton"_s);
    retryButton = button(u"ｴﾗｰのものを再送(&R)"_s, u"retryButton"_s);
    deleteButton = button(u"削除(&D)"_s, u"deleteButton"_s);
    logButton = button(u"送信結果の表示(&P)..."_s, u"logButton"_s);
    closeButton = button(u"閉じる(&Q)"_s, u"closeButton"_s);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {previewButton, retryButton, deleteButton, logButton}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(jobGrid);
    layout->addLayout(buttons);
    resize(900, 420);

    connect(previewButton, &QPushButton::clicked, this, [this] { forms::runReported(this, [this] { onPreview(); }); });
    connect(retryButton, &QPushButton::clicked, this, [this] { onRetry(); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { forms::runReported(this, [this] { onDelete(); }); });
    connect(logButton, &QPushButton::clicked, this, [this] { onLog(); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    jobGrid->click = [this](int, int) { updateButtons(); };
    jobGrid->dblClick = [this](int, int) { onLog(); };

    LoadSendbox();
    // The first job is chosen, so that 送信結果の表示 and プレビュー act at once.
    if (jobGrid->rows() > 0) jobGrid->selectRow(0);
    updateButtons();
}

frmSendbox::~frmSendbox() = default;

QString frmSendbox::PreviewSql(int sendboxNo) {
    // The number is formatted from an integer, so the text can hold nothing but digits.
    return u"SELECT * FROM ADDRESS WHERE ADDRESS_NO IN ( SELECT ADDRESS_NO FROM SENDLOG WHERE SENDBOX_NO = %1 )"_s.arg(
        sendboxNo);
}

void frmSendbox::LoadSendbox() {
    jobGrid->setRows(0);
    jobGrid->setCols(10);
    jobGrid->setHeaders({QString(), QString(), QString(), QString(), u"ﾀｲﾌﾟ"_s, u"ｻﾌﾞｼﾞｪｸﾄ"_s, u"ｺﾝﾃﾝﾂ"_s,
                         u"送信日時"_s, u"総件数"_s, u"ｴﾗｰ"_s});
    for (int c = 0; c < 10; ++c) {
        jobGrid->setColWidth(c, kWidths[c]);
        jobGrid->setColEditable(c, false);
    }
    for (int c = SendboxNo; c <= UseContent; ++c) jobGrid->setColHidden(c, true);
    jobGrid->setColComboList(Type, u"#M;ﾒｰﾙ|#P;ﾌﾟﾘﾝﾄ|#F;FAX"_s);
    if (!program::AddrConn) return;

    db::Connection& c = *program::AddrConn;
    db::Recordset rows;
    basSqlSendbox::OpenSendboxAll(c, rows);
    for (; !rows.eof(); rows.moveNext()) {
        auto text = [&rows](const QString& column) { return basCommon::GetFieldText(rows, column); };
        const QString errors = errorCount(c, text(u"SENDBOX_NO"_s).toInt(), text(u"ERR_COUNT"_s));
        const int row = appendGridRow(
            *jobGrid, {text(u"SENDBOX_NO"_s), text(u"CONTENT_NO"_s), text(u"ACCOUNT_NO"_s), text(u"USE_CONTENT"_s),
                       text(u"CONTENT_TYPE"_s), text(u"SUBJECT"_s), contentName(c, text(u"CONTENT_NO"_s).toInt()),
                       text(u"SEND_DATE"_s), text(u"ALL_COUNT"_s), errors});
        if (errors.toDouble() >= 1)
            for (int col = 0; col < jobGrid->cols(); ++col) jobGrid->setCellForeColor(row, col, QColor(255, 0, 0));
    }
    // The shown columns widen to their caption and the first jobs' texts, so that dates and names show whole.
    for (int col = Type; col <= ErrCount; ++col)
        jobGrid->setColWidth(col, std::max(kWidths[col], jobGrid->fittingColWidth(col, 50, kMaxFittedTwips)));
}

void frmSendbox::updateButtons() {
    const bool any = !jobGrid->selectedRows().isEmpty();
    retryButton->setEnabled(any);
    deleteButton->setEnabled(any);
}

int frmSendbox::firstSelected() const {
    const QList<int> selected = jobGrid->selectedRows();
    return selected.isEmpty() ? -1 : selected.first();
}

// The run sends from the book the list is read from, with base.mdb: it needs nothing of the main window.
void frmSendbox::onRetry() {
    if (!program::AddrConn || !program::BaseConn) return;
    sendsetup::runWithEngine(basCommon::MakeConnectString(program::BaseConn->dataSource()),
                             basCommon::MakeConnectString(program::AddrConn->dataSource()), [this] { retrySelectedJob(); });
    // The run has recounted the job: the list shows it as it now stands.
    forms::runReported(this, [this] { LoadSendbox(); });
}

void frmSendbox::retrySelectedJob() {
    const int row = firstSelected();
    if (row < 0) return;
    const int number = jobGrid->textMatrix(row, SendboxNo).toInt();
    const QString kind = jobGrid->textMatrix(row, Type);  // the code behind the shown text
    if (kind == u"M"_s)
        Mail().retry(number);
    else if (kind == u"F"_s)
        Fax().retry(number);
    else if (kind == u"P"_s)
        Print().retry(number);
}

void frmSendbox::onDelete() {
    if (!program::AddrConn) return;
    const QList<int> selected = jobGrid->selectedRows();
    for (auto it = selected.crbegin(); it != selected.crend(); ++it) {
        basSqlSendbox::DeleteSendbox(*program::AddrConn, jobGrid->textMatrix(*it, SendboxNo).toInt());
        jobGrid->removeItem(*it);
    }
    LoadSendbox();
}

void frmSendbox::onLog() {
    const int row = firstSelected();
    if (row < 0) return;
    frmSendlog log;
    log.OpenForm(jobGrid->textMatrix(row, SendboxNo).toInt());
}

void frmSendbox::onPreview() {
    const int row = firstSelected();
    if (row < 0 || !program::MainWindow) return;
    const int number = jobGrid->textMatrix(row, SendboxNo).toInt();
    const int contentNo = jobGrid->textMatrix(row, ContentNo).toInt();
    const int accountNo = jobGrid->textMatrix(row, AccountNo).toInt();
    const QString signature =
        program::BaseConn ? basCommon::GetAccountSignature(*program::BaseConn, accountNo) : QString();
    // A Word job has the Word document preview; the others the mail preview.
    const bool word = jobGrid->textMatrix(row, UseContent) == u"2"_s;
    std::unique_ptr<MailPreview>& preview = word ? DocPreview_ : MailPreview_;
    if (!preview) preview = word ? docpreview::create() : newMailPreview();
    preview->lm_mailview(program::MainWindow->db.ConnectionString, PreviewSql(number), QString::number(contentNo),
                         signature);
}
