/*
 * Entry points for the main window. Each opens the shared window's connection with CONNECT_STRING
 * for the length of the call, drives the folder or condition set window, and copies its results
 * into FINAL_TITLE, FINAL_NO and SELECT_NO. Each window's title field is cleared before its
 * dialog, so a cancelled dialog leaves FINAL_TITLE empty.
 */
#include "lm_condedit/folderClass.h"

#include "lm_condedit/cond.h"
#include "lm_condedit/folder.h"
#include "platform/forms/Dialogs.h"

using namespace Qt::StringLiterals;

namespace {

// The window's connection, open for the length of one call.
class CallConnection {
public:
    // Opening in the constructor and closing in the destructor close the connection again even
    // when the call throws.
    CallConnection(db::Connection& c, const QString& connectionString) : c_(c) { c_.open(connectionString); }
    ~CallConnection() { c_.close(); }
    CallConnection(const CallConnection&) = delete;
    CallConnection& operator=(const CallConnection&) = delete;

private:
    db::Connection& c_;
};

}  // namespace

void folderClass::CreateFolder(int parent) {
    folder& w = folder::instance();
    CallConnection open(w.conn, CONNECT_STRING);
    w.folder_title.clear();
    w.setWindowTitle(u"フォルダの作成"_s);
    w.CreateFolder(parent);
    forms::execModal(&w);
    // Read after the modal loop: after Cancel, f_folder_no is still the parent.
    FINAL_TITLE = w.folder_title;
    FINAL_NO = w.f_folder_no;
}

void folderClass::UpdateFolder(int current) {
    folder& w = folder::instance();
    CallConnection open(w.conn, CONNECT_STRING);
    w.folder_title.clear();
    w.setWindowTitle(u"フォルダの修正"_s);
    // When the folder is missing no dialog is shown, and FINAL_NO gets the number left over from
    // the previous call.
    if (w.UpdateFolder(current)) forms::execModal(&w);
    FINAL_NO = w.f_folder_no;
    FINAL_TITLE = w.folder_title;
}

void folderClass::DeleteFolder(int current) {
    folder& w = folder::instance();
    CallConnection open(w.conn, CONNECT_STRING);
    w.DeleteFolder(current);
}

void folderClass::SetCond(int current) {
    cond& w = cond::instance();
    CallConnection open(w.conn, CONNECT_STRING);
    if (w.set_cond(current)) forms::execModal(&w);
    FINAL_TITLE = w.cond_title;
    FINAL_NO = w.f_folder_no;
    SELECT_NO = w.f_select_no;
}

void folderClass::DeleteCond(int current) {
    cond& w = cond::instance();
    CallConnection open(w.conn, CONNECT_STRING);
    w.delete_cond(current);
}
