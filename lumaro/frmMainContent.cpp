// The content library command: the library opens modeless over the hidden main window and shows it
// again when it closes.
#include "lumaro/frmMain.h"

#include "addressbook/SelectionSql.h"
#include "addressbook/basCommon.h"
#include "addressbook/basSqlSetenv.h"
#include "lm_contentedit/lm_contentedit.h"
#include "lumaro/ProgramState.h"
#include "platform/db/Connection.h"

using namespace Qt::StringLiterals;

void frmMain::mnuContentBookbox_Click() {
    QString enqSite;  // the questionnaire address; "" when not set
    if (program::BaseConn) {
        db::Recordset rows;
        if (basSqlSetenv::OpenSetenv(*program::BaseConn, rows) && !rows.eof())
            enqSite = basCommon::GetFieldText(rows, u"ENQ_SITE"_s);
    }
    contentsClass library;
    library.CGI_ADDRESS = enqSite;
    library.CONNECT_STRING = db.ConnectionString;
    library.SQL_STRING = basCommon::MakeTargetSql(db.ConnectionString, SelectedCond, 0, 0);
    hide();
    library.WindowHandle = this;
    library.content_show();
}
