#include "folder.h"

#include "FolderRows.h"
#include "MessageBox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {
constexpr qsizetype kMaxTitle = 100;
}

folder& folder::instance() {
    static folder* window = new folder;  // lives as long as the library, as its one folder window
    return *window;
}

folder::folder() {
    setObjectName(u"folder"_s);
    setWindowTitle(u"フォルダの作成"_s);
    Label1 = new QLabel(u"フォルダ名"_s, this);
    Label1->setObjectName(u"Label1"_s);
    Text1 = new QLineEdit(this);
    Text1->setObjectName(u"Text1"_s);
    Label3 = new QLabel(u"コメント"_s, this);
    Label3->setObjectName(u"Label3"_s);
    Text2 = new QPlainTextEdit(this);
    Text2->setObjectName(u"Text2"_s);
    Text2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text2->installEventFilter(this);
    Command2 = new QPushButton(u"OK"_s, this);
    Command2->setObjectName(u"Command2"_s);
    Command3 = new QPushButton(u"ｷｬﾝｾﾙ"_s, this);
    Command3->setObjectName(u"Command3"_s);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Text1, 0, 1);
    grid->addWidget(Label3, 1, 0, Qt::AlignTop);
    grid->addWidget(Text2, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command2);
    buttons->addWidget(Command3);
    grid->addLayout(buttons, 2, 0, 1, 2);
    resize(400, 220);

    connect(Command2, &QPushButton::clicked, this, &folder::ok);
    connect(Command3, &QPushButton::clicked, this, &QDialog::reject);
}

void folder::CreateFolder(int i) {
    f_folder_no = i;
    sql_mode = 1;
    Text1->clear();
    Text2->clear();
}

bool folder::UpdateFolder(int i) {
    const std::optional<folderrows::Folder> row = folderrows::find(conn, i);
    if (!row) {
        forms::msgBox(this, u"このフォルダがありません。"_s);
        hide();
        return false;
    }
    Text1->setText(row->name);
    Text2->setPlainText(row->comment);
    f_folder_no = row->folderNo;
    sql_mode = 2;
    return true;
}

int folder::DeleteFolder(int i) {
    folderrows::deleteFolder(conn, i);
    return 0;
}

void folder::ok() {
    const QString name = Text1->text();
    if (name.isEmpty()) {
        forms::msgBox(this, u"フォルダ名が必須です。"_s);
        return;
    }
    if (name.size() > kMaxTitle) {
        forms::msgBox(this, u"タイトルが文字列長すぎます"_s);
        Text1->setFocus();
        return;
    }
    if (sql_mode == 2) {
        folderrows::rename(conn, f_folder_no, name, Text2->toPlainText());
    } else {
        f_folder_no = folderrows::create(conn, f_folder_no, name, Text2->toPlainText());
    }
    folder_title = name;
    accept();
}

bool folder::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the comment runs OK; the key still goes to the box.
    if (watched == Text2 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) ok();
    }
    return QDialog::eventFilter(watched, event);
}
