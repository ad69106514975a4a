#include "frmEntrySupport.h"

#include "ButtonRow.h"
#include "Dialogs.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

frmEntrySupport::frmEntrySupport(QWidget* parent) : QDialog(parent) {
    setObjectName(u"frmEntrySupport"_s);
    setWindowTitle(u"テキスト入力支援"_s);
    TextMemo = new QPlainTextEdit(this);
    TextMemo->setObjectName(u"TextMemo"_s);
    TextMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    const forms::OkCancelRow buttons = forms::makeOkCancelRow(this);
    CommandOk = buttons.ok;
    CommandCancel = buttons.cancel;
    CommandOk->setDefault(false);  // Enter belongs to the text
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TextMemo);
    layout->addLayout(buttons.row);
    resize(480, 320);
    connect(CommandOk, &QPushButton::clicked, this, &QDialog::accept);
}

bool frmEntrySupport::OpenMemo(QString* text) {
    TextMemo->setPlainText(*text);
    TextMemo->moveCursor(QTextCursor::End);
    if (forms::execModal(this) != QDialog::Accepted) return false;
    *text = TextMemo->toPlainText();
    return true;
}
