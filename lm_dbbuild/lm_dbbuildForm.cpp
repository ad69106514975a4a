// The wizard window: its controls, opening and closing, and OK.
#include "lm_dbbuildForm.h"

#include "AccountBrowse.h"
#include "FieldChecks.h"
#include "FieldGrid.h"
#include "KeyPreview.h"
#include "TreeView.h"

#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The hourglass while OK checks and builds; gone again however the handler ends.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

QPushButton* button(QWidget* parent, const QString& name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);  // Enter belongs to the grid's editor, never to OK
    return b;
}

}  // namespace

lm_dbbuildForm& lm_dbbuildForm::instance() {
    static lm_dbbuildForm* window = new lm_dbbuildForm;  // lives as long as the library, as its one wizard
    return *window;
}

lm_dbbuildForm::lm_dbbuildForm()
    : DbFileName(builder_.DbFileName),
      DbPassword(builder_.DbPassword),
      TablesBuilt(builder_.TablesBuilt),
      BuildFailed(builder_.BuildFailed),
      CurrentFieldId(builder_.CurrentFieldId) {
    setObjectName(u"lm_dbbuildForm"_s);
    setWindowTitle(u"データベース作成ウイザード"_s);
    Picture1 = new QFrame(this);
    Picture1->setObjectName(u"Picture1"_s);
    Picture1->setFrameShape(QFrame::Panel);
    Picture1->setFrameShadow(QFrame::Sunken);
    Label1 = new QLabel(u"データベース項目を作成します。主な項目は右のリストにあります。「<< 使用」ボタンを用いることで簡単に使用"
                        u"することができます。また、左側のリストに直接設定することも可能です。"_s,
                        Picture1);
    Label1->setObjectName(u"Label1"_s);
    Label1->setWordWrap(true);
    auto* field = new FieldGrid(this);
    fg1 = field;
    fg1->setObjectName(u"fg1"_s);
    SSTree1 = new tree::TreeView(this);
    SSTree1->setObjectName(u"SSTree1"_s);
    Command4 = button(this, u"Command4"_s, u"<< 使用(&A)"_s);
    Command5 = button(this, u"Command5"_s, u"削除(&R) >>"_s);
    Command3 = button(this, u"Command3"_s, u"上へ(&U)"_s);
    Command6 = button(this, u"Command6"_s, u"下へ(&D)"_s);
    Command8 = button(this, u"Command8"_s, u"項目追加"_s);
    Command7 = button(this, u"Command7"_s, u"設定"_s);
    Command2 = button(this, u"Command2"_s, u"OK(O)"_s);
    Command1 = button(this, u"Command1"_s, u"キャンセル(C)"_s);
    layOut();

    builder_.showMessage = [this](const QString& text) { message(text, forms::Icon::Exclamation); };
    new forms::KeyPreview(this, [this](QKeyEvent* key, QWidget* focus) { return Form_KeyDown(key, focus); });

    fg1->selChange = [this] { fg1_SelChange(); };
    fg1->beforeEdit = [this](int row, int col, bool* cancel) { fg1_BeforeEdit(row, col, cancel); };
    fg1->keyDownEdit = [this](int row, int col, int key, bool*) { fg1_KeyDownEdit(row, col, key); };
    fg1->afterEdit = [this](int row, int col) { fg1_AfterEdit(row, col); };
    connect(SSTree1, &tree::TreeView::nodeClicked, this, &lm_dbbuildForm::SSTree1_NodeClick);
    connect(Command1, &QPushButton::clicked, this, &QDialog::reject);
    connect(Command2, &QPushButton::clicked, this, &lm_dbbuildForm::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &lm_dbbuildForm::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &lm_dbbuildForm::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &lm_dbbuildForm::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &lm_dbbuildForm::Command6_Click);
    connect(Command7, &QPushButton::clicked, this, &lm_dbbuildForm::Command7_Click);
    connect(Command8, &QPushButton::clicked, this, &lm_dbbuildForm::Command8_Click);
}

lm_dbbuildForm::~lm_dbbuildForm() = default;

void lm_dbbuildForm::layOut() {
    auto* intro = new QHBoxLayout(Picture1);
    intro->addWidget(Label1);

    auto* left = new QVBoxLayout;
    left->addWidget(fg1, 1);
    auto* order = new QHBoxLayout;
    order->addWidget(Command3);
    order->addWidget(Command6);
    order->addWidget(Command8);
    order->addStretch();
    left->addLayout(order);

    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(Command4);
    middle->addWidget(Command5);
    middle->addStretch();

    auto* right = new QVBoxLayout;
    right->addWidget(SSTree1, 1);
    auto* editor = new QHBoxLayout;
    editor->addStretch();
    editor->addWidget(Command7);
    right->addLayout(editor);

    auto* panes = new QHBoxLayout;
    panes->addLayout(left, 3);
    panes->addLayout(middle);
    panes->addLayout(right, 2);

    auto* foot = new QHBoxLayout;
    foot->addStretch();
    foot->addWidget(Command2);
    foot->addWidget(Command1);

    auto* all = new QVBoxLayout(this);
    all->addWidget(Picture1);
    all->addLayout(panes, 1);
    all->addLayout(foot);
    resize(820, 520);
}

void lm_dbbuildForm::message(const QString& text, forms::Icon icon) {
    // A box shown under the hourglass gets the ordinary pointer while it is up.
    const bool busy = QGuiApplication::overrideCursor() != nullptr;
    if (busy) QGuiApplication::restoreOverrideCursor();
    forms::msgBox(this, text, forms::Buttons::Ok, icon);
    if (busy) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

bool lm_dbbuildForm::Form_KeyDown(const QKeyEvent* key, const QWidget* focus) const {
    return focus == SSTree1 && forms::isClipboardKey(key);
}

void lm_dbbuildForm::Form_Load() {
    InitFieldGrid();
    createdHere_ = false;
    try {
        createTree(BaseConnStr);
        if (QFileInfo::exists(DbFileName)) {
            TablesBuilt = true;
            LoadExistingFields(DbFileName);
        } else {
            CreateDB(DbFileName);
            TablesBuilt = false;
            createdHere_ = QFileInfo::exists(DbFileName);
        }
        LoadFailed = false;
    } catch (const std::exception&) {
        message(u"データベースがエラーです"_s, forms::Icon::Exclamation);
        LoadFailed = true;
    }
}

void lm_dbbuildForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Form_Activate();
}

void lm_dbbuildForm::Form_Activate() {
    Command3->setEnabled(false);
    Command4->setEnabled(false);
    Command5->setEnabled(false);
    Command6->setEnabled(false);
    if (LoadFailed) {
        // Once the window is up: a dialog closed while it opens would leave its modal loop waiting.
        QTimer::singleShot(0, this, [this] {
            if (LoadFailed && isVisible()) reject();
        });
    }
}

void lm_dbbuildForm::Form_Unload() {
    // Only a file this opening made, and never built, goes; a file that was there before stays.
    if (!TablesBuilt && createdHere_) {
        for (const QString& suffix : {QString(), u"-wal"_s, u"-shm"_s, u"-journal"_s})
            QFile::remove(DbFileName + suffix);
    }
    createdHere_ = false;
}

void lm_dbbuildForm::CreateDB(const QString& filename) { builder_.CreateDB(filename); }

void lm_dbbuildForm::MakeTables(const QString& filename) { builder_.MakeTables(filename, fieldRows()); }

QList<FieldGridRow> lm_dbbuildForm::fieldRows() const {
    QList<FieldGridRow> rows;
    for (int r = 0; r < fg1->rows(); ++r) {
        rows.append({fg1->textMatrix(r, 1), fg1->textMatrix(r, 2), fg1->textMatrix(r, 3), fg1->textMatrix(r, 4),
                     fg1->textMatrix(r, 5), fg1->textMatrix(r, 6), fg1->textMatrix(r, 7),
                     fg1->textMatrix(r, FieldGrid::kLoadedMark)});
    }
    return rows;
}

void lm_dbbuildForm::Command2_Click() {
    BuildFailed = false;
    const QList<FieldGridRow> rows = fieldRows();
    if (rows.isEmpty()) {
        message(u"データベースを作成するには、項目を入力してください。"_s, forms::Icon::Exclamation);
        return;
    }
    try {
        QString refusal;
        {
            const WaitCursor wait;
            refusal = fieldchecks::okRefusal(rows);
        }
        if (!refusal.isEmpty()) {
            message(refusal);
            return;
        }
        if (!fieldchecks::hasMailField(rows) &&
            forms::msgBox(this, u"メール項目が存在しないため、メールを送信することが出来ません。よろしいですか。"_s,
                          forms::Buttons::OkCancel) != forms::Answer::Ok)
            return;
        {
            const WaitCursor wait;
            MakeTables(DbFileName);
        }
        if (!BuildFailed) accept();
    } catch (const std::exception&) {
        message(u"データ作成エラーが発生しました。"_s, forms::Icon::Exclamation);
    }
}

void lm_dbbuildForm::Command7_Click() {
    AccountBrowse::showAccountForm(this, BaseConnStr);
    try {
        createTree(BaseConnStr);
    } catch (const std::exception&) {
        message(u"データベースがエラーです"_s, forms::Icon::Exclamation);
    }
}
