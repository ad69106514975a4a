/*
 * Runs the one folder window. CreateFolder or UpdateFolder prepare it for a parent or an existing
 * folder, and the caller then shows it. OK creates or renames the row through folderrows and
 * records the stored name in folder_title. conn must be open for each call, as folderClass
 * arranges.
 */
#include "lm_condedit/folder.h"

#include "lm_condedit/NameCommentFields.h"

#include "lm_condedit/FolderRows.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/TextLimit.h"
#include "windowparts/NameBox.h"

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
    auto* grid = new QGridLayout(this);
    static_cast<NameCommentFields&>(*this) = makeNameCommentFields(this, grid, u"フォルダ名"_s);
    // The filter lets Enter in the comment box run OK; see eventFilter.
    commentEdit->installEventFilter(this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    grid->addLayout(buttons, 2, 0, 1, 2);
    resize(400, 220);

    connect(okButton, &QPushButton::clicked, this, &folder::onOk);
}

// Create mode: f_folder_no holds the parent until OK replaces it with the new folder's number.
void folder::CreateFolder(int i) {
    f_folder_no = i;
    sql_mode = 1;
    nameEdit->clear();
    commentEdit->clear();
    limitName();
}

void folder::limitName() { treewindow::limitToColumn(nameEdit, conn, u"FOLDER"_s, u"FOLDER_NAME"_s); }

// f_folder_no and sql_mode change only when the folder is found; after a missing one they keep the
// previous call's values.
bool folder::UpdateFolder(int i) {
    const std::optional<folderrows::Folder> row = folderrows::find(conn, i);
    if (!row) {
        forms::msgBox(this, u"このフォルダがありません。"_s);
        hide();
        return false;
    }
    limitName();
    nameEdit->setText(row->name);
    commentEdit->setPlainText(row->comment);
    f_folder_no = row->folderNo;
    sql_mode = 2;
    return true;
}

int folder::DeleteFolder(int i) {
    folderrows::deleteFolder(conn, i);
    return 0;
}

void folder::onOk() {
    const QString name = nameEdit->text();
    if (name.isEmpty()) {
        forms::msgBox(this, u"フォルダ名が必須です。"_s);
        return;
    }
    // Counted with characterCount rather than QString length, against the same limit of 100 as the
    // condition set name.
    if (forms::characterCount(name) > kMaxTitle) {
        forms::msgBox(this, u"タイトルが文字列長すぎます"_s);
        nameEdit->setFocus();
        return;
    }
    if (sql_mode == 2) {
        folderrows::rename(conn, f_folder_no, name, commentEdit->toPlainText());
    } else {
        f_folder_no = folderrows::create(conn, f_folder_no, name, commentEdit->toPlainText());
    }
    folder_title = name;
    accept();
}

bool folder::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the comment runs OK; the key still goes to the box.
    if (watched == commentEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return on the keypad arrives as Key_Enter, so both keys are taken.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) onOk();
    }
    return QDialog::eventFilter(watched, event);
}
