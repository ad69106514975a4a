/*
 * Holds the helpers shared by the mail, fax and print set-up dialogs. They fill the content and
 * account trees, the field and mark-mode combos and the three form options, and they read the
 * user's choices back as ids and codes. runWithEngine runs a job inside a sending-engine session.
 * Several helpers read program::MainWindow or the program-wide connections, so those must be set
 * before the helpers are called.
 */
#include "lumaro/SendSetup.h"

#include "addressbook/SelectionSql.h"
#include "addressbook/basCommon.h"
#include "addressbook/basSqlAccount.h"
#include "addressbook/basSqlContent.h"
#include "addressbook/basSqlField.h"
#include "lm_dispatch/lm_dispatch.h"
#include "lumaro/ProgramState.h"
#include "lumaro/SendTrees.h"
#include "lumaro/frmMain.h"
#include "platform/db/Connection.h"
#include "platform/forms/KeyPreview.h"
#include "platform/forms/Named.h"
#include "platform/tree/TreeView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <QRadioButton>
#include <QStyle>

using namespace Qt::StringLiterals;

namespace sendsetup {

void loadTrees(QDialog* dialog, tree::TreeView* contentTree, tree::TreeView* accountTree) {
    // The key filter is parented to the dialog, so it lasts as long as the dialog. It acts on
    // clipboard keys only while one of the two trees has focus.
    new forms::KeyPreview(dialog, [contentTree, accountTree](QKeyEvent* key, QWidget* focus) {
        return focus && (focus == contentTree || focus == accountTree) && forms::isClipboardKey(key);
    });
    const frmMain* main = program::MainWindow;
    // Accounts come from base.mdb and contents from the book. The image names passed here are the
    // ones setTreeImages registers.
    if (accountTree)
        basCommon::LoadAccountTree(*accountTree, main->base.ConnectionString, u"all"_s, u"open"_s, u"close"_s,
                                   u"account"_s);
    basCommon::LoadContentTree(*contentTree, main->db.ConnectionString, u"all"_s, u"open"_s, u"close"_s,
                               u"contents"_s);
    // Selecting node "0" (the root) means selectedValue gives 0 until the user picks a content.
    contentTree->selectNode(contentTree->node(u"0"_s));
    if (accountTree) accountTree->selectNode(accountTree->node(u"0"_s));
}

// Only fields the book has are added, so an item's index can differ from its place in ids. For
// example, with ids {A, B, C} and B missing, A goes to index 0 and C to index 1. Items the combo
// already held count first. An item past the fourth is still shown but gets no id.
void addFieldChoices(db::Connection& conn, QComboBox* combo, const QStringList& ids, QString (&fieldIds)[4]) {
    for (const QString& id : ids) {
        if (!basSqlField::FieldExists(conn, id)) continue;
        const int index = combo->count();
        if (index < 4) fieldIds[index] = id;
        combo->addItem(basSqlField::GetFieldName(conn, id));
    }
}

// An index of -1 (nothing chosen) or above 3 gives an empty string.
QString chosenField(const QComboBox* combo, const QString (&fieldIds)[4]) {
    const int index = combo->currentIndex();
    return index >= 0 && index < 4 ? fieldIds[index] : QString();
}

void fillSelectModes(QComboBox* combo) {
    combo->addItems({u"抽出データすべて"_s, u"抽出データ（マーク以外）"_s, u"マークのみ"_s});
    combo->setCurrentIndex(0);
}

// The icons come from the current application style.
void setTreeImages(tree::TreeView* t) {
    QStyle* style = QApplication::style();
    t->setImage(u"all"_s, style->standardIcon(QStyle::SP_DirHomeIcon));
    t->setImage(u"open"_s, style->standardIcon(QStyle::SP_DirOpenIcon));
    t->setImage(u"close"_s, style->standardIcon(QStyle::SP_DirClosedIcon));
    t->setImage(u"contents"_s, style->standardIcon(QStyle::SP_FileIcon));
    t->setImage(u"account"_s, style->standardIcon(QStyle::SP_DialogApplyButton));
}

int selectedValue(const tree::TreeView* t) {
    const tree::Node* n = t->selectedNode();
    return n ? tree::TreeView::value(n).toInt() : 0;
}

// The list is cleared first, so a failed open or a missing account leaves it empty.
void showAccount(QListWidget* list, db::Connection& base, int accountNo) {
    list->clear();
    db::Recordset rows;
    if (!basSqlAccount::OpenAccount(base, rows, accountNo) || rows.eof()) return;
    for (const QString& column : {u"NAME"_s, u"MAIL_ADDRESS"_s, u"OFFICE_NAME"_s, u"OFFICE_SECTION"_s,
                                  u"TEL_NUMBER"_s, u"FAX_NUMBER"_s})
        list->addItem(basCommon::GetFieldText(rows, column));
}

QButtonGroup* makeFormOptions(QWidget* parent, QRadioButton*& text, QRadioButton*& html, QRadioButton*& word) {
    text = forms::named(new QRadioButton(u"ﾃｷｽﾄ"_s, parent), u"textOption"_s);
    html = forms::named(new QRadioButton(u"HTML"_s, parent), u"htmlOption"_s);
    word = forms::named(new QRadioButton(u"WORD"_s, parent), u"wordOption"_s);
    auto* group = new QButtonGroup(parent);
    for (QRadioButton* option : {text, html, word}) group->addButton(option);
    return group;
}

void clearFormOptions(QButtonGroup* group) {
    // An exclusive group keeps one checked; it lets go only while not exclusive.
    group->setExclusive(false);
    for (QAbstractButton* option : group->buttons()) {
        option->setChecked(false);
        // The options are also disabled, so none can be chosen until enableFormOptions turns on
        // the ones a content supports.
        option->setEnabled(false);
    }
    group->setExclusive(true);
}

void enableFormOptions(db::Connection& conn, int contentNo, QRadioButton* text, QRadioButton* html,
                       QRadioButton* word) {
    db::Recordset content;
    basSqlContent::OpenContent(conn, content, contentNo);
    // When no content row is found, each option keeps its current state, which is disabled after
    // clearFormOptions.
    if (content.eof()) return;
    text->setEnabled(!basCommon::GetFieldText(content, u"TEXT_CONTENT"_s).isEmpty());
    html->setEnabled(!basCommon::GetFieldText(content, u"HTML_CONTENT"_s).isEmpty());
    word->setEnabled(!basCommon::GetFieldText(content, u"DOC_FILENAME"_s).isEmpty());
}

// The codes follow the order of makeFormOptions. The result is empty after clearFormOptions until
// the user chooses an option.
QString chosenForm(const QRadioButton* text, const QRadioButton* html, const QRadioButton* word) {
    if (text->isChecked()) return u"0"_s;
    if (html->isChecked()) return u"1"_s;
    if (word->isChecked()) return u"2"_s;
    return {};
}

// Reads the main window's current condition set and passes 0 as the last argument, where
// SelectRangeDialog::SQLWhere passes 1.
QString targetSql(int selectMode) {
    return basCommon::MakeTargetSql(*program::AddrConn, program::MainWindow->SelectedCond, selectMode, 0);
}

// Both connection strings are set before OpenDb. The engine object lives only for this call, so
// job runs while the databases are open and CloseDb follows it.
void runWithEngine(const QString& baseConnection, const QString& bookConnection, const std::function<void()>& job) {
    Connect k;
    k.SetBaseConnectionString(baseConnection);
    k.SetConnectionString(bookConnection);
    k.OpenDb();
    job();
    k.CloseDb();
}

}  // namespace sendsetup
