/*
 * Edits a long text in a plain, unwrapped box of its own. OpenMemo loads the given text with the
 * caret at its end and runs the dialog modally. Only when OK accepted it does OpenMemo write the
 * edited text back through the pointer.
 */
#include "lumaro/frmEntrySupport.h"

#include "platform/forms/ButtonRow.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Named.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

frmEntrySupport::frmEntrySupport(QWidget* parent) : QDialog(parent) {
    setObjectName(u"frmEntrySupport"_s);
    setWindowTitle(u"テキスト入力支援"_s);
    memoEdit = forms::named(new QPlainTextEdit(this), u"memoEdit"_s);
    // Lines stay as typed, scrolling sideways rather than wrapping.
    memoEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    const forms::OkCancelRow buttons = forms::makeOkCancelRow(this);
    okButton = buttons.ok;
    cancelButton = buttons.cancel;
    okButton->setDefault(false);  // Enter belongs to the text
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(memoEdit);
    layout->addLayout(buttons.row);
    resize(480, 320);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
}

bool frmEntrySupport::OpenMemo(QString* text) {
    memoEdit->setPlainText(*text);
    memoEdit->moveCursor(QTextCursor::End);
    // Cancel, or closing the window, leaves *text untouched.
    if (forms::execModal(this) != QDialog::Accepted) return false;
    *text = memoEdit->toPlainText();
    return true;
}
