// The create command: a new book, or new fields for an existing one, through the creation wizard.
#include "lumaro/frmMain.h"

#include "addressbook/BookDatabase.h"
#include "addressbook/DatabasePassword.h"
#include "addressbook/basCommon.h"
#include "lm_dbbuild/makeDB.h"
#include "lumaro/ProgramState.h"
#include "platform/db/Connection.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/ProgramFolder.h"

#include <exception>

using namespace Qt::StringLiterals;

void frmMain::mnuToolMakeDatabase_Click() {
    try {
        if (basCommon::IsDbConnected(program::AddrConn.get()) &&
            forms::msgBox(this, u"現在開かれているデータベースを閉じます。よろしいですか"_s, forms::Buttons::YesNo,
                          forms::Icon::Question) != forms::Answer::Yes)
            return;
        mnuFileCloseDatabase_Click();
        const QString file =
            forms::getSaveFileName(this, {u"データベース作成"_s, forms::programFolder() + u"/data/"_s,
                                          databaseFilter(), dialogFileName_});
        if (file.isEmpty()) return;
        dialogFileName_ = file;
        db.ConnectionString = basCommon::MakeConnectString(file);
        // Extending a book is opening it: its password is asked as when it is opened.
        if (!passBookPassword()) return;
        base.RecordSource = u"TEMP_FIELD"_s;
        if (!program::BaseConn) return;
        program::BaseConn->query(u"SELECT * FROM "_s + base.RecordSource).close();  // the templates must be there
        makeDB builder;
        builder.CreateDatabase(file, databasePassword(), base.ConnectionString);
    } catch (const std::exception&) {
        // The command ends where it failed, without a message.
    }
}
