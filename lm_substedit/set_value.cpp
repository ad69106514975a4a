/*
 * Builds the result value dialog and saves its choice through the editor's list store. The
 * constructor lays out a title box, five kind options in kindTypes order, a value box for each of
 * the first four kinds with a file button for the three file kinds, and a combo of address fields
 * for the last. load fills the combo; when the editor's selected node is a result of the
 * definition being edited, it shows that result and sets the editor's r_value to 1, otherwise
 * r_value is 0 and fixed text is chosen. onOk checks the input, then changes that result or adds
 * one under the selected node, and every close calls the editor's afterDialog.
 */
#include "lm_substedit/set_value.h"

#include "substitution/ReplaceCodes.h"
#include "lm_substedit/replaceForm.h"
#include "lm_substedit/replace_create.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "windowparts/NameBox.h"
#include "windowparts/SubstFailure.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;
using forms::named;

namespace {

// The option index of the address field kind, the last one; only the kinds below it have value
// boxes.
constexpr int kField = 4;
// The result type of each kind, in option order.
const QStringList& kindTypes() {
    using namespace replacecodes;
    // Index k here, in the option arrays and as the button group id all mean the same kind.
    static const QStringList types{kFixedText, kTextFile, kImageFile, kMediaFile, kFieldValue};
    return types;
}

}  // namespace

set_value::set_value(replace_create& editor) : QDialog(&editor), editor_(editor) {
    setObjectName(u"set_value"_s);
    setWindowTitle(u"置換値設定"_s);
    auto* layout = new QGridLayout(this);
    titleEdit = named(new QLineEdit(this), u"titleEdit"_s);
    treewindow::limitToColumn(titleEdit, editor.list.conn, u"REPLACE_M"_s, u"REPLACE_TITLE"_s);
    noteLabel = named(new QLabel(u"置換値にアドレス帳項目が選択された場合、自動的に設定されます。"_s, this), u"noteLabel"_s);
    noteLabel->setWordWrap(true);
    layout->addWidget(named(new QLabel(u"タイトル"_s, this), u"titleLabel"_s), 0, 0);
    layout->addWidget(titleEdit, 0, 1);
    layout->addWidget(noteLabel, 0, 2, 1, 2);

    static const char16_t* const captions[] = {u"ﾃｷｽﾄ", u"ﾃｷｽﾄﾌｧｲﾙ", u"画像ﾌｧｲﾙ", u"ﾏﾙﾁﾒﾃﾞｨｱﾌｧｲﾙ", u"ｱﾄﾞﾚｽ帳項目"};
    static const char16_t* const names[] = {u"text", u"textFile", u"image", u"media", u"field"};
    auto* group = new QButtonGroup(this);
    // For the field kind only the option is added; kind 0 has no file button, so its box spans
    // three columns and fileButtons[0] belongs to kind 1.
    for (int k = 0; k <= kField; ++k) {
        const QString name = QString::fromUtf16(names[k]);
        auto* option = named(new QRadioButton(QString::fromUtf16(captions[k]), this), name + u"Option"_s);
        group->addButton(option, k);
        kindOptions << option;
        layout->addWidget(option, k + 1, 0);
        if (k == kField) break;
        auto* edit = named(new QLineEdit(this), name + u"Edit"_s);
        valueEdits << edit;
        layout->addWidget(edit, k + 1, 1, 1, k == 0 ? 3 : 2);
        // A value typed selects its kind.
        connect(edit, &QLineEdit::textChanged, this, [this, k](const QString& text) {
            if (!text.isEmpty()) kindOptions[k]->setChecked(true);
        });
        if (k == 0) continue;
        auto* file = named(new QPushButton(u"..."_s, this), name + u"Button"_s);
        fileButtons << file;
        layout->addWidget(file, k + 1, 3);
        connect(file, &QPushButton::clicked, this, [this, k] { chooseFile(k); });
    }
    fieldCombo = named(new QComboBox(this), u"fieldCombo"_s);
    layout->addWidget(fieldCombo, kField + 1, 1, 1, 3);
    // activated comes from the user's choice only; the field's name becomes the title and the
    // field kind is chosen.
    connect(fieldCombo, &QComboBox::activated, this, [this] {
        if (fieldCombo->currentText().isEmpty()) return;
        titleEdit->setText(fieldCombo->currentText());
        kindOptions[kField]->setChecked(true);
    });
    // idToggled fires for the option turned off too; only the one turned on counts.
    connect(group, &QButtonGroup::idToggled, this, [this](int k, bool on) {
        if (on) onKind(k);
    });

    okButton = named(new QPushButton(u"OK"_s, this), u"okButton"_s);
    cancelButton = named(new QPushButton(u"ｷｬﾝｾﾙ"_s, this), u"cancelButton"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons, kField + 2, 0, 1, 4);
    connect(okButton, &QPushButton::clicked, this, &set_value::onOk);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    substedit::runReported(this, [this] { load(); });
}

void set_value::load() {
    replaceForm& list = editor_.list;
    // Each field is listed by name with its id as item data; index -1 leaves none chosen.
    for (const ReplaceField& f : list.store.fields()) fieldCombo->addItem(f.name, f.id);
    fieldCombo->setCurrentIndex(-1);
    const std::optional<ReplaceNode> row = list.store.node(list.selectedKey.toInt());
    // The root, a branch or a node of another definition gets a new value, starting on fixed text.
    if (!row || list.selectedKey == u"0"_s || row->replaceNo != list.f_replace_no ||
        row->useType != replacecodes::kResult) {
        editor_.r_value = 0;
        kindOptions[0]->setChecked(true);
        return;
    }
    editor_.r_value = 1;
    // A stored type not in kindTypes gives -1: no option is checked and no box filled, so kind()
    // later reads 0.
    const qsizetype k = kindTypes().indexOf(row->resultType);
    if (k >= 0) kindOptions[static_cast<int>(k)]->setChecked(true);
    const QString values[] = {row->resultText, row->textFile, row->imageFile, row->mediaFile};
    if (k >= 0 && k < kField) valueEdits[static_cast<int>(k)]->setText(values[k]);
    // A field value stores the field's name as its title, so the title picks the combo item.
    if (k == kField) fieldCombo->setCurrentText(row->resultTitle);
    titleEdit->setText(row->resultTitle);
}

// Choosing a kind clears every other kind's box, so choosing the image kind empties the text box;
// the field kind clears all four.
void set_value::onKind(int k) {
    titleEdit->setEnabled(k != kField);  // a field's value takes the field's name as its title
    for (int other = 0; other < valueEdits.size(); ++other)
        if (other != k) valueEdits[other]->clear();
}

// Only kinds 1 to 3 have file buttons, so filters[k - 1] is the filter of kind k; a cancelled
// choice leaves the box as it was.
void set_value::chooseFile(int k) {
    static const char16_t* const filters[] = {
        u"Text Files(*.txt)|*.txt|All Files(*.*)|*.*",
        u"Image Files(*.jpg,*.bmp,*.gif)|*.jpg;*.bmp;*.gif|All Files(*.*)|*.*",
        u"Media Files(*.avi,*.mpeg,*.mpg,*.rm,*.ram)|*.avi;*.mpeg;*.mpg;*.rm;*.ram|All Files(*.*)|*.*"};
    const QString path =
        forms::getOpenFileName(this, {QString(), QString(), QString::fromUtf16(filters[k - 1]), QString()});
    if (!path.isEmpty()) valueEdits[k]->setText(path);
}

// The first checked option; 0 when none is checked.
int set_value::kind() const {
    for (int k = 0; k < kindOptions.size(); ++k)
        if (kindOptions[k]->isChecked()) return k;
    return 0;
}

void set_value::onOk() {
    if (titleEdit->text().isEmpty()) {
        forms::msgBox(this, u"タイトルを入力してください。"_s);
        // The box is enabled again since the field kind disables it.
        titleEdit->setEnabled(true);
        titleEdit->setFocus();
        return;
    }
    const int k = kind();
    QString value;
    if (k == kField) {
        if (fieldCombo->currentText().isEmpty()) {
            forms::msgBox(this, u"フィールドを選択してください。"_s);
            return;
        }
    } else if (valueEdits[k]->text().isEmpty()) {
        forms::msgBox(this, u"置換値が必須です。"_s);
        valueEdits[k]->setFocus();
        return;
    } else {
        value = valueEdits[k]->text();
    }
    try {
        replaceForm& list = editor_.list;
        // A field value is stored as the field's id, empty when its name is no longer found.
        if (k == kField) {
            const std::optional<ReplaceField> field = list.store.fieldByName(fieldCombo->currentText());
            value = field ? field->id : QString();
        }
        const QString type = kindTypes().at(k);
        // With r_value 1 the selected result is changed; otherwise a result is added under the
        // selected node on the list's top-node number f_replace_m_no.
        if (editor_.r_value == 1)
            list.store.changeResult(list.f_replace_no, list.selectedKey.toInt(), type, titleEdit->text(), value);
        else
            list.store.addResult(list.f_replace_no, list.f_replace_m_no, list.selectedKey.toInt(), type,
                                 titleEdit->text(), value);
    } catch (const std::exception& e) {
        // A failure is shown and the dialog stays open.
        substedit::reportFailure(this, e);
        return;
    }
    accept();
}

// Every close, by OK, cancel or the window's own, passes here, so the editor resets its commands
// and rebuilds its tree after each use of this dialog.
void set_value::done(int result) {
    QDialog::done(result);
    editor_.afterDialog();
}
