/*
 * Holds the folder dialog that creates or renames an account folder, and the signature window.
 * Both filter single quotes through removeQuotes. FolderAdd reads the tree window's mode and
 * selectedKey when OK is pressed, writes through accountstore, and then updates the matching node.
 * Sign keeps its text while hidden, and the account editor reads it.
 */
#include "lm_accountdlg/FolderAdd.h"

#include "lm_accountdlg/AccountBrowse.h"
#include "lm_accountdlg/AccountStore.h"
#include "platform/forms/ButtonRow.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/forms/ReportFailure.h"
#include "platform/forms/Twips.h"
#include "windowparts/NameBox.h"
#include "windowparts/TreeWindow.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

using namespace Qt::StringLiterals;

namespace accountdlg {

// Returns whether anything was removed, by comparing lengths. For example, "a'b" becomes "ab" and
// returns true.
bool removeQuotes(QString& text) {
    const qsizetype before = text.size();
    text.remove(u'\'');
    return text.size() != before;
}

FolderAdd::FolderAdd(AccountBrowse& browser) : QDialog(&browser), browser_(browser) {
    setObjectName(u"FolderAdd"_s);
    setWindowTitle(u"アカウントフォルダの作成"_s);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(u"フォルダ名"_s, this), 0, 0);
    nameEdit = forms::named(new QLineEdit(this), u"nameEdit"_s);
    // Typing is limited to the size of ACCOUNT.NAME.
    treewindow::limitToColumn(nameEdit, browser.conn, u"ACCOUNT"_s, u"NAME"_s);
    grid->addWidget(nameEdit, 0, 1);
    const forms::OkCancelRow buttons = forms::makeOkCancelRow(this);
    okButton = buttons.ok;
    okButton->setText(u"OK"_s);
    cancelButton = buttons.cancel;
    cancelButton->setText(u"ｷｬﾝｾﾙ"_s);
    // ｷｬﾝｾﾙ is taken out of auto-default.
    cancelButton->setAutoDefault(false);
    grid->addLayout(buttons.row, 1, 0, 1, 2);
    resize(forms::twipsToPixels(5000), forms::twipsToPixels(1400));
    // The dialog is fixed at the set size, or larger when its contents need more.
    setFixedSize(size().expandedTo(sizeHint()));

    connect(nameEdit, &QLineEdit::textChanged, this, [this](QString text) {
        // setText fires textChanged again, but the text then has no quotes, so the handler stops
        // there. For example, "ab'" becomes "ab".
        if (removeQuotes(text)) nameEdit->setText(text);
    });
    connect(okButton, &QPushButton::clicked, this, &FolderAdd::onOk);
}

void FolderAdd::onOk() {
    const QString name = nameEdit->text();
    // An empty name is refused with a message, and the dialog stays open.
    if (name.isEmpty()) {
        forms::msgBox(this, u"正確な文字を入力してください。"_s);
        return;
    }
    // For NewFolder this key is the parent of the new folder; for RenameFolder it is the folder
    // itself.
    const QString key = browser_.selectedKey;
    try {
        if (browser_.mode == AccountBrowse::Mode::NewFolder) {
            const int no = accountstore::insertFolder(browser_.conn, key.toInt(), name);
            // The node is added only after the row exists, using the number the store returned.
            browser_.addFolderNode(key, no, name);
        } else if (browser_.mode == AccountBrowse::Mode::RenameFolder) {
            accountstore::rename(browser_.conn, key.toInt(), name);
            if (tree::Node* n = browser_.accountTree->node(key)) tree::TreeView::setText(n, name);
        }
    } catch (const std::exception& e) {
        // Nothing was written and the tree is as it was; the dialog stays open.
        forms::reportFailure(this, e);
        return;
    }
    accept();
}

Sign::Sign(QWidget* parent) : QDialog(parent) {
    setObjectName(u"Sign"_s);
    setWindowTitle(u"署名作成"_s);
    signatureEdit = forms::named(new QPlainTextEdit(this), u"signatureEdit"_s);
    signatureEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    signatureEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    signatureEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    okButton = forms::named(new QPushButton(u"OK(&O)"_s, this), u"okButton"_s);
    cancelButton = forms::named(new QPushButton(u"ｷｬﾝｾﾙ(&C)"_s, this), u"cancelButton"_s);
    // The text box comes first in tab order, then OK, then ｷｬﾝｾﾙ.
    setTabOrder(okButton, cancelButton);
    resize(forms::twipsToPixels(6000), forms::twipsToPixels(4000));
    setFixedSize(size());

    connect(signatureEdit, &QPlainTextEdit::textChanged, this, [this] {
        QString text = signatureEdit->toPlainText();
        if (!removeQuotes(text)) return;
        // Signals are blocked while the text is replaced, so the handler is not entered again.
        const QSignalBlocker quiet(signatureEdit);
        signatureEdit->setPlainText(text);
        // setPlainText puts the cursor at the start, so it is moved back to the end.
        signatureEdit->moveCursor(QTextCursor::End);
    });
    // Both buttons only hide the window: the text typed is kept, and saved with the account.
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void Sign::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const int band = forms::twipsToPixels(treewindow::kBandTwips);
    // A window no taller than the button band is not laid out.
    if (height() <= band) return;
    signatureEdit->setGeometry(0, 0, width(), height() - band);
    const int gap = forms::twipsToPixels(100);
    const QSize b = okButton->sizeHint();
    // Both buttons take OK's size hint and are centered vertically in the band at the bottom.
    const int y = height() - band + (band - b.height()) / 2;
    cancelButton->setGeometry(width() - gap - b.width(), y, b.width(), b.height());
    // ｷｬﾝｾﾙ sits one gap from the right edge, and OK sits one more gap to its left. For example,
    // width 400, gap g and button width w give x = 400-g-w and 400-2g-2w.
    okButton->setGeometry(width() - 2 * (gap + b.width()), y, b.width(), b.height());
}

}  // namespace accountdlg
