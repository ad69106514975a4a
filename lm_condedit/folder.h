#pragma once

#include "lm_condedit/NameCommentFields.h"

#include "platform/db/Connection.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The folder dialog: creates a folder under a parent or renames one. One window, kept by the library.
class folder : public QDialog, public NameCommentFields {
    Q_OBJECT
public:
    static folder& instance();

    db::Connection conn;     // opened by folderClass for one call
    int f_folder_no = 0;     // create: the parent, then the new folder; rename: the folder
    int sql_mode = 0;        // 1 create, 2 rename
    QString folder_title;    // the name OK stored, as typed; "" until OK

    void CreateFolder(int i);
    // False (after its message) when there is no such folder; the window is then not to be shown.
    bool UpdateFolder(int i);
    int DeleteFolder(int i);


protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    folder();
    void onOk();
    void limitName();  // the name box held to FOLDER.FOLDER_NAME of the open book
};
