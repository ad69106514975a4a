// The wizard window: its controls, opening and closing, and OK.
#include "lm_dbbuild/lm_dbbuildForm.h"

#include "lm_dbbuild/FieldChecks.h"
#include "lm_dbbuild/FieldGrid.h"
#include "lm_dbbuild/TemplateEditor.h"
#include "platform/forms/KeyPreview.h"
#include "platform/forms/Named.h"
#include "platform/forms/ReportFailure.h"
#include "platform/tree/TreeView.h"

#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The hourglass while OK checks and builds; gone again however the handler ends.
class WaitCursor {
public:
    // Each object pushes exactly one override here and pops it in the destructor; copying is
    // deleted because a copy would restore the cursor a second time.
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

QPushButton* button(QWidget* parent, const QString& name, const QString& caption) {
    auto* b = forms::named(new QPushButton(caption, parent), name);
    b->setAutoDefault(false);  // Enter belongs to the grid's editor, never to OK
    return b;
}

// The captions name their keys without an access-key mark: Alt and the key press the button all the same.
void pressWithAlt(QPushButton* b, Qt::Key key) {
    // The shortcut is parented to the window rather than the button, so it works wherever the
    // focus is in the window; a disabled button is not clicked.
    auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | key), b->window());
    QObject::connect(shortcut, &QShortcut::activated, b, [b] {
        if (b->isEnabled()) b->click();
    });
}

}  // namespace

lm_dbbuildForm& lm_dbbuildForm::instance() {
    // Never deleted; every call returns the same window.
    static lm_dbbuildForm* window = new lm_dbbuildForm;  // lives as long as the library, as its one wizard
    return *window;
}

// The public state names are references into builder_, so the builder and the form read and write
// the same values.
lm_dbbuildForm::lm_dbbuildForm()
    : DbFileName(builder_.DbFileName),
      DbPassword(builder_.DbPassword),
      TablesBuilt(builder_.TablesBuilt),
      BuildFailed(builder_.BuildFailed),
      CurrentFieldId(builder_.CurrentFieldId) {
    setObjectName(u"lm_dbbuildForm"_s);
    setWindowTitle(u"データベース作成ウイザード"_s);
    introPanel = forms::named(new QFrame(this), u"introPanel"_s);
    introPanel->setFrameShape(QFrame::Panel);
    introPanel->setFrameShadow(QFrame::Sunken);
    introLabel = forms::named(
        new QLabel(u"データベース項目を作成します。主な項目は右のリストにあります。「<< 使用」ボタンを用いることで簡単に使用"
                   u"することができます。また、左側のリストに直接設定することも可能です。"_s,
                   introPanel),
        u"introLabel"_s);
    introLabel->setWordWrap(true);
    fieldGrid = forms::named(new FieldGrid(this), u"fieldGrid"_s);
    templateTree = forms::named(new tree::TreeView(this), u"templateTree"_s);
    useTemplatesButton = button(this, u"useTemplatesButton"_s, u"<< 使用(&A)"_s);
    removeRowsButton = button(this, u"removeRowsButton"_s, u"削除(&R) >>"_s);
    upButton = button(this, u"upButton"_s, u"上へ(&U)"_s);
    downButton = button(this, u"downButton"_s, u"下へ(&D)"_s);
    addFieldButton = button(this, u"addFieldButton"_s, u"項目追加"_s);
    editTemplatesButton = button(this, u"editTemplatesButton"_s, u"設定"_s);
    okButton = button(this, u"okButton"_s, u"OK(O)"_s);
    cancelButton = button(this, u"cancelButton"_s, u"キャンセル(C)"_s);
    pressWithAlt(okButton, Qt::Key_O);
    pressWithAlt(cancelButton, Qt::Key_C);
    // layOut only places the widgets made above, so it must run after all of them exist.
    layOut();

    // Messages raised by the builder go through message(), so they follow the same hourglass rule.
    builder_.showMessage = [this](const QString& text) { message(text, forms::Icon::Exclamation); };
    // Drops the keys that dropsKey selects before the focused widget sees them.
    new forms::KeyPreview(this, [this](QKeyEvent* key, QWidget* focus) { return dropsKey(key, focus); });

    // Each grid callback is routed to its handler. onBeforeEdit can veto an edit through cancel,
    // while the key callback's cancel flag is ignored.
    fieldGrid->selChange = [this] { onRowsSelected(); };
    fieldGrid->beforeEdit = [this](int row, int col, bool* cancel) { onBeforeEdit(row, col, cancel); };
    fieldGrid->keyDownEdit = [this](int row, int col, int key, bool*) { onEditKey(row, col, key); };
    fieldGrid->afterEdit = [this](int row, int col) { onAfterEdit(row, col); };
    connect(templateTree, &tree::TreeView::nodeClicked, this, &lm_dbbuildForm::onTemplateClicked);
    // Cancel rejects without a build; the build happens only through onOk.
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(okButton, &QPushButton::clicked, this, &lm_dbbuildForm::onOk);
    connect(upButton, &QPushButton::clicked, this, &lm_dbbuildForm::onUp);
    connect(useTemplatesButton, &QPushButton::clicked, this, &lm_dbbuildForm::onUse);
    connect(removeRowsButton, &QPushButton::clicked, this, &lm_dbbuildForm::onRemove);
    connect(downButton, &QPushButton::clicked, this, &lm_dbbuildForm::onDown);
    connect(editTemplatesButton, &QPushButton::clicked, this, &lm_dbbuildForm::onEditTemplates);
    connect(addFieldButton, &QPushButton::clicked, this, &lm_dbbuildForm::onAddField);
}

lm_dbbuildForm::~lm_dbbuildForm() = default;

void lm_dbbuildForm::layOut() {
    auto* intro = new QHBoxLayout(introPanel);
    intro->addWidget(introLabel);

    auto* left = new QVBoxLayout;
    left->addWidget(fieldGrid, 1);
    auto* order = new QHBoxLayout;
    order->addWidget(upButton);
    order->addWidget(downButton);
    order->addWidget(addFieldButton);
    order->addStretch();
    left->addLayout(order);

    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(useTemplatesButton);
    middle->addWidget(removeRowsButton);
    middle->addStretch();

    auto* right = new QVBoxLayout;
    right->addWidget(templateTree, 1);
    auto* editor = new QHBoxLayout;
    editor->addStretch();
    editor->addWidget(editTemplatesButton);
    right->addLayout(editor);

    auto* panes = new QHBoxLayout;
    // The field grid and the template tree share the width 3 to 2, with the use and remove buttons
    // centred between them.
    panes->addLayout(left, 3);
    panes->addLayout(middle);
    panes->addLayout(right, 2);

    auto* foot = new QHBoxLayout;
    foot->addStretch();
    foot->addWidget(okButton);
    foot->addWidget(cancelButton);

    auto* all = new QVBoxLayout(this);
    all->addWidget(introPanel);
    all->addLayout(panes, 1);
    all->addLayout(foot);
    resize(820, 520);
}

void lm_dbbuildForm::message(const QString& text, forms::Icon icon) {
    // A box shown under the hourglass gets the ordinary pointer while it is up.
    const bool busy = QGuiApplication::overrideCursor() != nullptr;
    if (busy) QGuiApplication::restoreOverrideCursor();
    forms::msgBox(this, text, forms::Buttons::Ok, icon);
    // Setting the hourglass again keeps the override stack as deep as before, so a WaitCursor
    // destructor still pops the entry it pushed.
    if (busy) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

bool lm_dbbuildForm::dropsKey(const QKeyEvent* key, const QWidget* focus) const {
    // Only the template tree loses clipboard keys; the grid's editor keeps them.
    return focus == templateTree && forms::isClipboardKey(key);
}

void lm_dbbuildForm::load() {
    // The grid is emptied before every load, so a reopened window starts with no rows.
    InitFieldGrid();
    createdHere_ = false;
    try {
        // The tree is built first: if the base database fails, nothing touches DbFileName.
        createTree(BaseConnStr);
        if (QFileInfo::exists(DbFileName)) {
            TablesBuilt = true;
            LoadExistingFields(DbFileName);
        } else {
            CreateDB(DbFileName);
            TablesBuilt = false;
            // Set from the file's existence after CreateDB, so a create that fails or throws
            // leaves nothing for unload to delete.
            createdHere_ = QFileInfo::exists(DbFileName);
        }
        LoadFailed = false;
    } catch (const std::exception& e) {
        // A book another program has, or one that cannot be read here, is told in its own words.
        const db::Error* refusal = forms::refusalOf(e);
        // A db::Error picked out by forms::refusalOf is shown in its own text unless its cause is
        // NotADatabase; that cause, and any other exception, gets the general message.
        if (refusal && refusal->cause() != db::Error::Cause::NotADatabase)
            message(refusal->message(), forms::Icon::Exclamation);
        else
            message(u"データベースがエラーです"_s, forms::Icon::Exclamation);
        // activate reads this flag to close the window once it is up.
        LoadFailed = true;
    }
}

void lm_dbbuildForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    activate();
    // The window opens in the field list, never on a button that a stray Enter would press (OK builds).
    fieldGrid->setFocus();
}

void lm_dbbuildForm::activate() {
    // The row buttons start disabled; onRowsSelected enables them only when every selected row is
    // new.
    upButton->setEnabled(false);
    useTemplatesButton->setEnabled(false);
    removeRowsButton->setEnabled(false);
    downButton->setEnabled(false);
    if (LoadFailed) {
        // Once the window is up: a dialog closed while it opens would leave its modal loop waiting.
        QTimer::singleShot(0, this, [this] {
            // The flag and visibility are checked again when the timer fires, since either may
            // have changed by then.
            if (LoadFailed && isVisible()) reject();
        });
    }
}

void lm_dbbuildForm::unload() {
    // Only a file this opening made, and never built, goes; a file that was there before stays.
    if (!TablesBuilt && createdHere_) {
        // Removes the file and the side files that share its name; removing a missing file just
        // returns false.
        for (const QString& suffix : {QString(), u"-wal"_s, u"-shm"_s, u"-journal"_s})
            QFile::remove(DbFileName + suffix);
    }
    createdHere_ = false;
}

void lm_dbbuildForm::CreateDB(const QString& filename) { builder_.CreateDB(filename); }

void lm_dbbuildForm::MakeTables(const QString& filename) { builder_.MakeTables(filename, fieldRows()); }

QList<FieldGridRow> lm_dbbuildForm::fieldRows() const {
    QList<FieldGridRow> rows;
    for (int r = 0; r < fieldGrid->rows(); ++r) {
        // Columns 1 to 7 in grid order, then the hidden loaded-mark column.
        rows.append({fieldGrid->textMatrix(r, 1), fieldGrid->textMatrix(r, 2), fieldGrid->textMatrix(r, 3),
                     fieldGrid->textMatrix(r, 4), fieldGrid->textMatrix(r, 5), fieldGrid->textMatrix(r, 6),
                     fieldGrid->textMatrix(r, 7), fieldGrid->textMatrix(r, FieldGrid::kLoadedMark)});
    }
    return rows;
}

void lm_dbbuildForm::onOk() {
    // Cleared first, so that only the outcome of this run, reported through builder_'s flag,
    // decides the accept below.
    BuildFailed = false;
    // If the open edit cannot be finished, the window stays as it is.
    if (!fieldGrid->finishEdit()) return;
    const QList<FieldGridRow> rows = fieldRows();
    if (rows.isEmpty()) {
        message(u"データベースを作成するには、項目を入力してください。"_s, forms::Icon::Exclamation);
        return;
    }
    try {
        QString refusal;
        {
            // The hourglass covers only the check, so it is already gone when the refusal or the
            // mail question shows.
            const WaitCursor wait;
            refusal = fieldchecks::okRefusal(rows);
        }
        if (!refusal.isEmpty()) {
            message(refusal);
            return;
        }
        // Without a mail field the user must confirm with OK; any other answer stops before the
        // build.
        if (!fieldchecks::hasMailField(rows) &&
            forms::msgBox(this, u"メール項目が存在しないため、メールを送信することが出来ません。よろしいですか。"_s,
                          forms::Buttons::OkCancel) != forms::Answer::Ok)
            return;
        {
            const WaitCursor wait;
            MakeTables(DbFileName);
        }
        // A build that reported failure keeps the wizard open for another try.
        if (!BuildFailed) accept();
    } catch (const std::exception&) {
        // Any exception from the checks or the build ends here, with WaitCursor having already
        // restored the pointer.
        message(u"データ作成エラーが発生しました。"_s, forms::Icon::Exclamation);
    }
}

void lm_dbbuildForm::onEditTemplates() {
    // Returns only when the modal editor has closed; the tree is then rebuilt so that edits made
    // there show in the wizard.
    AccountBrowse::showAccountForm(this, BaseConnStr);
    try {
        createTree(BaseConnStr);
    } catch (const std::exception&) {
        message(u"データベースがエラーです"_s, forms::Icon::Exclamation);
    }
}
