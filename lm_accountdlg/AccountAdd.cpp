/*
 * Lets the user add, copy or update an account in a fixed dialog. The constructor builds its text
 * boxes from one table: each box sits on the next row of its grid, under the top rows, the mail
 * frame or the FAX frame. The two port boxes take digits only, checked key by key by eventFilter.
 * onOk checks the required boxes, the sender address and the user ID and password, then writes
 * through accountstore in the mode the browser is in and updates the browser's tree. The signature
 * comes from the browser's signature dialog, which onSignature opens.
 */
#include "lm_accountdlg/AccountAdd.h"

#include "lm_accountdlg/AccountBrowse.h"
#include "lm_accountdlg/AccountStore.h"
#include "lm_accountdlg/FolderAdd.h"
#include "platform/forms/ButtonRow.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/InputMethod.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/forms/ReportFailure.h"
#include "platform/mail/Credentials.h"
#include "platform/mail/SenderAddress.h"
#include "windowparts/NameBox.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace accountdlg {
namespace {

// On opens the box's input method and Off closes it; Untouched skips setImeOpen, so the box keeps
// its default.
enum class Ime { On, Off, Untouched };

// A port box takes digits only. Editing keys (Delete, Backspace, arrows, Enter, Tab) type a control character
// or nothing, and shortcuts (Ctrl+A, Ctrl+Z) type nothing: they pass. A paste passes when it brings only digits.
bool portKeyPasses(const QKeyEvent* key) {
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    // Checked before the modifiers, since Ctrl+V would otherwise pass as a shortcut; an empty
    // clipboard passes, as all_of over nothing is true.
    if (key->matches(QKeySequence::Paste)) return std::ranges::all_of(QGuiApplication::clipboard()->text(), digit);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return true;
    // For example "5" passes and "a" is refused; Backspace types a non-printing character and an
    // arrow types nothing, so both pass.
    return std::ranges::all_of(key->text(), [&](QChar c) { return digit(c) || !c.isPrint(); });
}

// A box of Japanese text (a company, a section, an address) shows this many characters of the window's font
// before it widens with its text, up to the most.
constexpr int kNameCharacters = 16;
constexpr int kMostCharacters = 40;

// The box's width follows its text in its font: at least its own width (or kNameCharacters full-width
// characters for a name box), wider as a longer text needs, up to kMostCharacters; the fixed dialog grows
// with it.
void followText(QLineEdit* box, bool nameBox) {
    const QFontMetrics metrics(box->font());
    // A full-width character's width, measured on one kanji.
    const int full = metrics.horizontalAdvance(u'会');
    // What the box takes around its text, as its own size hint counts it (17 "x" wide).
    const int frame = box->sizeHint().width() - 17 * metrics.horizontalAdvance(u'x');
    // For example, with a size hint of 200 px, "x" 7 px wide and a kanji 14 px: frame is 200 - 119
    // = 81, and a name box's least is 81 + 16 * 14 = 305.
    const int least = std::max(box->sizeHint().width(), nameBox ? frame + kNameCharacters * full : 0);
    // With the same numbers, most is 81 + 40 * 14 = 641, so a text 600 px wide asks for 681 and is
    // held to 641.
    const auto fit = [box, metrics, frame, least, most = frame + kMostCharacters * full] {
        box->setMinimumWidth(std::clamp(metrics.horizontalAdvance(box->text()) + frame, least, most));
    };
    fit();
    // textChanged also fires on setText, so text filled in by code widens the box too; box is the
    // context, so the link ends with the box.
    QObject::connect(box, &QLineEdit::textChanged, box, fit);
}

}  // namespace

// The browser is the dialog's parent and is kept by reference, so it has to outlive the dialog.
AccountAdd::AccountAdd(AccountBrowse& browser) : QDialog(&browser), browser_(browser) {
    setObjectName(u"AccountAdd"_s);
    setWindowTitle(u"アカウント追加"_s);
    auto* layout = new QGridLayout(this);
    auto* top = new QGridLayout;
    mailFrame = forms::named(new QGroupBox(u"メール情報"_s, this), u"mailFrame"_s);
    faxFrame = forms::named(new QGroupBox(u"FAX情報"_s, this), u"faxFrame"_s);
    auto* mail = new QGridLayout(mailFrame);
    auto* fax = new QGridLayout(faxFrame);

    // The array's order is the order of the rows inside each grid.
    const struct {
        QLineEdit** box;
        const char16_t* name;
        const char16_t* label;
        QGridLayout* grid;
        int maxLength;  // 0: no limit
        Ime ime;
    } boxes[] = {
        {&accountNameEdit, u"accountNameEdit", u"アカウント名", top, 0, Ime::On},  // held to its column below
        {&senderNameEdit, u"senderNameEdit", u"送信者名", top, 100, Ime::On},
        {&senderAddressEdit, u"senderAddressEdit", u"送信者アドレス", mail, 100, Ime::Untouched},
        {&smtpHostEdit, u"smtpHostEdit", u"ＳＭＴＰサーバ", mail, 100, Ime::Off},
        {&smtpPortEdit, u"smtpPortEdit", u"ＳＭＴＰポート", mail, 8, Ime::Off},
        {&popHostEdit, u"popHostEdit", u"ＰＯＰサーバ", mail, 100, Ime::Off},
        {&popPortEdit, u"popPortEdit", u"ＰＯＰポート", mail, 8, Ime::Off},
        {&userIdEdit, u"userIdEdit", u"ユーザＩＤ", mail, 30, Ime::Off},
        {&passwordEdit, u"passwordEdit", u"パスワード", mail, 30, Ime::Off},
        {&officeNameEdit, u"officeNameEdit", u"会社名", fax, 100, Ime::On},
        {&officeSectionEdit, u"officeSectionEdit", u"所属", fax, 100, Ime::On},
        {&telNumberEdit, u"telNumberEdit", u"電話番号", fax, 20, Ime::Untouched},
        {&faxNumberEdit, u"faxNumberEdit", u"FAX番号", fax, 20, Ime::Untouched},
        {&handyEdit, u"handyEdit", u"携帯番号", fax, 0, Ime::Untouched},
        {&address1Edit, u"address1Edit", u"住所1", fax, 100, Ime::On},
        {&address2Edit, u"address2Edit", u"住所2", fax, 0, Ime::On},
    };
    for (const auto& b : boxes) {
        auto* box = forms::named(new QLineEdit(this), QString::fromUtf16(b.name));
        // A maxLength of 0 leaves QLineEdit's own limit.
        if (b.maxLength > 0) box->setMaxLength(b.maxLength);
        if (b.ime != Ime::Untouched) forms::setImeOpen(box, b.ime == Ime::On);
        const int row = b.grid->rowCount();
        b.grid->addWidget(new QLabel(QString::fromUtf16(b.label), this), row, 0);
        b.grid->addWidget(box, row, 1);
        *b.box = box;
        // Only boxes in the two frames follow their text, the port boxes excepted; a box with its
        // input method on gets the name box's least width.
        if (b.grid != top && b.box != &smtpPortEdit && b.box != &popPortEdit) followText(box, b.ime == Ime::On);
    }
    treewindow::limitToColumn(accountNameEdit, browser.conn, u"ACCOUNT"_s, u"NAME"_s);
    // Twice the width of eight zeros, the eight digits maxLength allows.
    smtpPortEdit->setMaximumWidth(smtpPortEdit->fontMetrics().horizontalAdvance(u"00000000"_s) * 2);
    popPortEdit->setMaximumWidth(smtpPortEdit->maximumWidth());
    // The dialog sees the port boxes' key presses before they do.
    smtpPortEdit->installEventFilter(this);
    popPortEdit->installEventFilter(this);
    passwordEdit->setEchoMode(QLineEdit::Password);
    // textEdited fires only on the user's edits, so a password set by code leaves passwordTyped_
    // false; it goes to the store with the password.
    connect(passwordEdit, &QLineEdit::textEdited, this, [this] { passwordTyped_ = true; });

    signatureButton = forms::named(new QPushButton(u"署名作成(&S)"_s, this), u"signatureButton"_s);
    // Enter in a box does not press the signature button.
    signatureButton->setAutoDefault(false);
    mail->addWidget(signatureButton, mail->rowCount(), 1, Qt::AlignRight);
    const forms::OkCancelRow buttons = forms::makeOkCancelRow(this);
    okButton = buttons.ok;
    cancelButton = buttons.cancel;
    cancelButton->setAutoDefault(false);

    layout->addLayout(top, 0, 0, 1, 2);
    layout->addWidget(mailFrame, 1, 0, Qt::AlignTop);
    layout->addWidget(faxFrame, 1, 1, Qt::AlignTop);
    layout->addLayout(buttons.row, 2, 0, 1, 2);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // a fixed dialog

    QWidget* order[] = {accountNameEdit, senderNameEdit, senderAddressEdit, smtpHostEdit,   smtpPortEdit,
                        popHostEdit,     popPortEdit,    userIdEdit,        passwordEdit,   signatureButton,
                        officeNameEdit,  officeSectionEdit, telNumberEdit,  faxNumberEdit,  handyEdit,
                        address1Edit,    address2Edit,   okButton,          cancelButton};
    // Links each widget to the next, so Tab goes down the mail column, then the FAX column, then
    // the buttons.
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

    connect(okButton, &QPushButton::clicked, this, &AccountAdd::onOk);
    connect(signatureButton, &QPushButton::clicked, this, &AccountAdd::onSignature);
}

// Only the placeholder changes, never the text.
void AccountAdd::showStoredPassword(bool stored) {
    // A mark that one is kept; the box itself stays empty, so nothing of the secret is ever in it.
    passwordEdit->setPlaceholderText(stored ? u"********"_s : QString());
}

bool AccountAdd::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == smtpPortEdit || watched == popPortEdit) && event->type() == QEvent::KeyPress &&
        !portKeyPasses(static_cast<QKeyEvent*>(event))) {
        forms::msgBox(this, u"数字を入力してください。"_s, forms::Buttons::Ok, forms::Icon::Exclamation);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The signature's text stays in the browser's dialog; onOk reads it from there.
void AccountAdd::onSignature() { forms::execModal(&browser_.sign()); }

void AccountAdd::onOk() {
    // Only emptiness is checked, so a box of spaces passes; the POP boxes and the user ID may be
    // empty.
    for (const QLineEdit* required : {accountNameEdit, senderNameEdit, senderAddressEdit, smtpHostEdit, smtpPortEdit}) {
        if (required->text().isEmpty()) {
            forms::msgBox(this, u"正確な文字を入力してください。"_s);
            return;
        }
    }
    try {
        mail::checkSenderAddress(senderAddressEdit->text());
    } catch (const mail::Error& e) {
        forms::msgBox(this, e.description());
        return;
    }
    // A line break would turn the rest of the value into POP commands of its own.
    if (!mail::fitsCommandLine(userIdEdit->text()) || !mail::fitsCommandLine(passwordEdit->text())) {
        forms::msgBox(this, u"ユーザＩＤとパスワードに改行や NUL 文字は使えません。"_s);
        return;
    }
    // Filled in the order of Account's members, with handyEdit last.
    const accountstore::Account a{accountNameEdit->text(),  senderNameEdit->text(),
                                  senderAddressEdit->text(), smtpHostEdit->text(),
                                  smtpPortEdit->text(),      popHostEdit->text(),
                                  popPortEdit->text(),       userIdEdit->text(),
                                  browser_.sign().signatureEdit->toPlainText(), officeNameEdit->text(),
                                  officeSectionEdit->text(), telNumberEdit->text(),
                                  faxNumberEdit->text(),     address1Edit->text(),
                                  address2Edit->text(),      handyEdit->text()};
    const accountstore::Password password{passwordTyped_, passwordEdit->text()};
    using Mode = AccountBrowse::Mode;
    const Mode mode = browser_.mode;
    const QString key = browser_.selectedKey;
    try {
        // Inside the try, so a failure here is reported like a failed write.
        const int parent = browser_.newAccountParent();
        if (mode == Mode::NewAccount || mode == Mode::CopyAccount) {
            // A copy passes the selected key as a number; a new account passes 0.
            const int no = accountstore::insertAccount(browser_.conn, parent, a, password,
                                                       mode == Mode::CopyAccount ? key.toInt() : 0);
            // The new node goes under the parent's number, with the number the insert returned.
            browser_.addAccountNode(QString::number(parent), no, a.name);
        } else if (mode == Mode::UpdateAccount) {
            accountstore::updateAccount(browser_.conn, key.toInt(), a, password);
            // The tree's text changes only when the node is found.
            if (tree::Node* n = browser_.accountTree->node(key)) tree::TreeView::setText(n, a.name);
        }
    } catch (const std::exception& e) {
        // Nothing was written; the boxes stay as typed.
        forms::reportFailure(this, e);
        return;
    }
    // Closes only after a successful write; on failure the dialog stays open.
    accept();
}

}  // namespace accountdlg
