/*
 * Two modal dialogs through which the template editor changes its TEMP_FIELD rows. They read the
 * owning AccountBrowse's EditMode, SelectedKey and TemplateConn, so the browser sets EditMode
 * before it builds a dialog. Inputs are filtered as the user types. On OK the dialog validates,
 * writes through templatestore and then mirrors the change in the browser's tree, and it closes
 * only when the database step succeeded. AccountAdd also keeps the loaded id and name for the
 * duplicate check when modifying.
 */
#include "lm_dbbuild/TemplateDialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "addressbook/CodeSets.h"
#include "lm_dbbuild/TemplateEditor.h"
#include "lm_dbbuild/TemplateEditor.h"
#include "platform/db/Connection.h"
#include "platform/forms/ButtonRow.h"
#include "platform/forms/InputMethod.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/tree/TreeView.h"
#include "windowparts/NameBox.h"

using namespace Qt::StringLiterals;

namespace {

const QString kEmptyInput = u"正確な文字を入力してください。"_s;

// Takes the text by value, so the caller's string is untouched.
QString withoutApostrophes(QString text) { return text.remove(u'\''); }

// Removes the apostrophes as the user types them.
void filterApostrophes(QLineEdit* box) {
    // setText inside textChanged emits textChanged again. The second pass finds no apostrophe and
    // stops.
    QObject::connect(box, &QLineEdit::textChanged, box, [box](const QString& text) {
        if (text.contains(u'\'')) box->setText(withoutApostrophes(text));
    });
}

// ASCII letters and digits only; '_' is not among them.
bool isIdChar(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

}  // namespace

AccountAdd::AccountAdd(AccountBrowse& browse) : QDialog(&browse), browse_(browse) {
    setObjectName(u"AccountAdd"_s);
    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox(u"項目"_s, this);
    auto* form = new QFormLayout(frame);
    idEdit = forms::named(new QLineEdit(frame), u"idEdit"_s);
    // The id box is capped at 31 characters and typed with the input method off.
    idEdit->setMaxLength(31);
    idEdit->setAttribute(Qt::WA_InputMethodEnabled, false);
    nameEdit = forms::named(new QLineEdit(frame), u"nameEdit"_s);
    // The name box's input is tied to TEMP_FIELD.FIELD_NAME through treewindow::limitToColumn.
    treewindow::limitToColumn(nameEdit, browse.TemplateConn, u"TEMP_FIELD"_s, u"FIELD_NAME"_s);
    attributeCombo = forms::named(new QComboBox(frame), u"attributeCombo"_s);
    sizeEdit = forms::named(new QLineEdit(frame), u"sizeEdit"_s);
    sizeEdit->setMaxLength(3);
    sizeEdit->setAttribute(Qt::WA_InputMethodEnabled, false);
    imeCombo = forms::named(new QComboBox(frame), u"imeCombo"_s);
    form->addRow(u"項目ID"_s, idEdit);
    form->addRow(u"項目名"_s, nameEdit);
    form->addRow(u"属性"_s, attributeCombo);
    form->addRow(u"サイズ"_s, sizeEdit);
    form->addRow(u"IME"_s, imeCombo);
    layout->addWidget(frame);
    const forms::OkCancelRow buttons = forms::makeOkCancelRow(this);
    okButton = buttons.ok;
    cancelButton = buttons.cancel;
    layout->addLayout(buttons.row);
    forms::setImeOpen(idEdit, false);
    forms::setImeOpen(sizeEdit, false);

    connect(idEdit, &QLineEdit::textChanged, this, &AccountAdd::onIdChanged);
    filterApostrophes(nameEdit);
    connect(sizeEdit, &QLineEdit::textChanged, this, &AccountAdd::onSizeChanged);
    // Key presses are screened by eventFilter before they reach the size box; onSizeChanged
    // catches pasted text.
    sizeEdit->installEventFilter(this);
    connect(attributeCombo, &QComboBox::currentIndexChanged, this, &AccountAdd::attributeRule);
    connect(okButton, &QPushButton::clicked, this, &AccountAdd::onOk);
    // At this point the attribute list is still empty, so the size box starts cleared and disabled
    // and the IME list empty and disabled until DefaultAccountAdd fills the attributes.
    attributeRule();
}

// Maps a label's position to one letter of "TNDBM"; for example, "YESNO" is at index 3 and gives
// "B". An unknown label gives an empty string.
QString AccountAdd::getATTR(const QString& ATTR) {
    const QStringList labels{u"文字"_s, u"数字"_s, u"日付"_s, u"YESNO"_s, u"メモ"_s};
    const qsizetype i = labels.indexOf(ATTR);
    return i < 0 ? QString() : QString(u"TNDBM"_s.at(i));
}

// clear and addItems already fire currentIndexChanged; the explicit call makes sure the rule runs
// for index 0.
void AccountAdd::DefaultAccountAdd() {
    attributeCombo->clear();
    attributeCombo->addItems({u"文字"_s, u"数字"_s, u"日付"_s, u"YESNO"_s, u"メモ"_s});
    attributeCombo->setCurrentIndex(0);
    attributeRule();
}

// Only non-empty columns are copied, and a missing row leaves the defaults. The attribute is set
// before size and IME because setting it runs attributeRule, which clears the size of a non-text
// field and refills the IME list with ON chosen.
void AccountAdd::loadItem(int key) {
    const db::Recordset rs =
        browse_.TemplateConn.query(u"select * from TEMP_FIELD where FIELD_NO= ?"_s, {key});
    if (rs.eof()) return;
    if (const QString id = rs.text(u"FIELD_ID"_s); !id.isEmpty()) {
        idEdit->setText(id);
        OrgFieldId = id;
    }
    if (const QString name = rs.text(u"FIELD_NAME"_s); !name.isEmpty()) {
        nameEdit->setText(name);
        OrgFieldName = name;
    }
    if (const QString attr = rs.text(u"ATTR"_s); !attr.isEmpty())
        attributeCombo->setCurrentIndex(attributeCombo->findText(codesets::AttrLabel(attr)));
    if (const QString size = rs.text(u"FIELD_SIZE"_s); !size.isEmpty()) sizeEdit->setText(size);
    if (const QString ime = rs.text(u"IME"_s); !ime.isEmpty())
        imeCombo->setCurrentIndex(imeCombo->findText(codesets::ImeLabel(ime)));
}

// For example, "数字" clears and disables the size box and empties and disables the IME list, so
// onOk stores an empty IME. "メモ" disables the size box but offers ON and OFF.
void AccountAdd::attributeRule() {
    const QString label = attributeCombo->currentText();
    if (label != u"文字"_s) sizeEdit->clear();
    sizeEdit->setEnabled(label == u"文字"_s);
    imeCombo->clear();
    const bool ime = label == u"文字"_s || label == u"メモ"_s;
    imeCombo->setEnabled(ime);
    if (ime) {
        // The data 1 or 0 is what onOk stores as the IME value.
        imeCombo->addItem(u"ON"_s, 1);
        imeCombo->addItem(u"OFF"_s, 0);
        imeCombo->setCurrentIndex(0);
    }
}

void AccountAdd::onIdChanged(const QString& text) {
    if (text.contains(u'\'')) {
        idEdit->setText(withoutApostrophes(text));
        // Apostrophes go first; the setText re-enters this slot, so the character check below runs
        // once, on the cleaned text.
        return;  // the change just made runs the rest
    }
    QString good;
    for (const QChar c : text)
        if (isIdChar(c)) good += c;
    // Nothing was dropped, so no message is shown. The setText below re-enters, finds equal sizes
    // and stops here.
    if (good.size() == text.size()) return;
    forms::msgBox(this, u"使用不可の文字があるので､その文字が削除されます｡"_s, forms::Buttons::Ok,
                  forms::Icon::Exclamation);
    idEdit->setText(good);
}

// Only printable characters are judged. Arrows, Delete and Tab send empty or non-printable text
// and pass. Full-width digits are refused by the unicode < 128 test. Returning true swallows the
// key.
bool AccountAdd::eventFilter(QObject* watched, QEvent* event) {
    if (watched == sizeEdit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString typed = key->text();
        const bool allowed = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                             key->key() == Qt::Key_Backspace ||
                             (typed.size() == 1 && typed.at(0).isDigit() && typed.at(0).unicode() < 128);
        if (!typed.isEmpty() && typed.at(0).isPrint() && !allowed) {
            forms::msgBox(this, u"数字を入力してください。"_s, forms::Buttons::Ok, forms::Icon::Exclamation);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// For example, "0", "256" or pasted "abc" clears the box; clearing re-enters with empty text and
// returns at once.
void AccountAdd::onSizeChanged(const QString& text) {
    if (text.isEmpty()) return;
    bool ok = false;
    const int n = text.toInt(&ok);
    if (ok && n >= 1 && n <= 255) return;  // pasted text that is no number counts as out of range
    sizeEdit->clear();
    forms::msgBox(this, u" 数値が1以上、255以下であるか確認してください。"_s, forms::Buttons::Ok,
                  forms::Icon::Exclamation);
}

// The checks run in order: empty inputs, then the id rules from idRefusal, then duplicates in the
// base, then the write.
void AccountAdd::onOk() {
    const QString id = idEdit->text();
    const QString name = nameEdit->text();
    const QString label = attributeCombo->currentText();
    if (id.isEmpty() || name.isEmpty() || label.isEmpty()) {
        forms::msgBox(this, kEmptyInput);
        return;
    }
    if (const QString refusal = templatestore::idRefusal(id); !refusal.isEmpty()) {
        forms::msgBox(this, refusal);
        return;
    }
    // The IME value is empty when the list is empty, as for numeric, date and yes/no fields.
    const templatestore::TemplateItem item{
        id, name, getATTR(label), sizeEdit->text(),
        imeCombo->currentIndex() < 0 ? QString() : imeCombo->currentData().toString()};
    const QString mode = browse_.EditMode;
    db::Connection& base = browse_.TemplateConn;
    try {
        // A copy ("9") is written as a new item, like an add.
        const bool adding = mode == u"5"_s || mode == u"9"_s;
        if (adding || mode == u"6"_s) {
            // The loaded id is passed when modifying, and an empty one when adding or copying.
            if (templatestore::isDuplicate(base, id, name, adding ? QString() : OrgFieldId)) {
                forms::msgBox(this, u"項目ID あるいは項目名は重複しています。 "_s, forms::Buttons::Ok,
                              forms::Icon::Exclamation);
                return;
            }
        }
        if (adding) {
            // The new item goes under the parent folder that templatestore::parentFor picks for
            // the selected node, and its tree node under the node keyed by that parent's number.
            const int parent = templatestore::parentFor(base, browse_.SelectedKey.toInt());
            const int key = templatestore::addItem(base, parent, item);
            // The "f1" picture is what AccountBrowse::isItem reads to treat the node as an item.
            browse_.addTemplateNode(browse_.templateTree->node(QString::number(parent)), QString::number(key),
                                    name, u"f1"_s);
        } else if (mode == u"6"_s) {
            templatestore::updateItem(base, browse_.SelectedKey.toInt(), item);
            tree::TreeView::setText(browse_.templateTree->node(browse_.SelectedKey), name);
        }
    } catch (const std::exception&) {
        forms::msgBox(this, u"データベースがエラーです"_s, forms::Buttons::Ok, forms::Icon::Exclamation);
        return;  // kept open, so nothing typed is lost
    }
    // Reached only after the write succeeded, or when the mode matched no branch.
    accept();
}

FolderAdd::FolderAdd(AccountBrowse& browse) : QDialog(&browse), browse_(browse) {
    setObjectName(u"FolderAdd"_s);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    nameEdit = forms::named(new QLineEdit(this), u"nameEdit"_s);
    // Folder names are tied to the same FIELD_NAME column as item names.
    treewindow::limitToColumn(nameEdit, browse.TemplateConn, u"TEMP_FIELD"_s, u"FIELD_NAME"_s);
    form->addRow(u"フォルダ名"_s, nameEdit);
    layout->addLayout(form);
    const forms::OkCancelRow buttons = forms::makeOkCancelRow(this);
    okButton = buttons.ok;
    cancelButton = buttons.cancel;
    layout->addLayout(buttons.row);
    filterApostrophes(nameEdit);
    connect(okButton, &QPushButton::clicked, this, &FolderAdd::onOk);
}

void FolderAdd::onOk() {
    const QString name = nameEdit->text();
    if (name.isEmpty()) {
        forms::msgBox(this, kEmptyInput);
        return;
    }
    try {
        const QString& selected = browse_.SelectedKey;
        // Mode "1" adds a child of the selected node with the "close" picture that marks a folder.
        // Mode "2" renames the selected row and its node.
        if (browse_.EditMode == u"1"_s) {
            const int key = templatestore::addFolder(browse_.TemplateConn, selected.toInt(), name);
            browse_.addTemplateNode(browse_.templateTree->node(selected), QString::number(key), name,
                                    u"close"_s);
        } else if (browse_.EditMode == u"2"_s) {
            templatestore::rename(browse_.TemplateConn, selected.toInt(), name);
            tree::TreeView::setText(browse_.templateTree->node(selected), name);
        }
    } catch (const std::exception&) {
        forms::msgBox(this, u"データベースがエラーです"_s, forms::Buttons::Ok, forms::Icon::Exclamation);
        return;
    }
    accept();
}
