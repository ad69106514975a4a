/*
 * Runs card printing for one book. It opens the connection on a set-up form and fills the form's
 * lists. It then reads every address row the condition selects into maps, one map per row keyed by
 * column name. Finally it shows the card window modally over those rows and closes the connection
 * afterwards.
 */
#include "lm_labelprint/lm_labelprint.h"

#include "addressbook/ProgramFiles.h"
#include "lm_labelprint/CardPrintForm.h"
#include "lm_labelprint/SetupForm.h"
#include "platform/db/Recordset.h"
#include "platform/forms/Dialogs.h"

using namespace Qt::StringLiterals;

void Print::Show_lm_labelprint(const QString& connStr, const QString& SQLWhere, QWidget* parent) {
    SetupForm setup(parent);
    setup.basTable.ConnectionString = connStr;
    setup.basTable.Open();
    setup.ListView();
    setup.basSQLWhere = SQLWhere;
    // SQLWhere is the condition the program's selection builder wrote, values quoted by the database layer.
    QList<QVariantMap> rows;
    // The condition follows a trailing space; an empty one selects every address.
    for (db::Recordset rs = setup.basTable.Connection.query(u"select * from address "_s + SQLWhere); !rs.eof();
         rs.moveNext()) {
        QVariantMap row;
        for (int i = 0; i < rs.fieldCount(); ++i) row.insert(rs.fieldName(i), rs.value(i));
        rows << row;
    }
    CardPrintForm window(setup, programfiles::cardRulePath(), std::move(rows), parent);
    forms::execModal(&window);
    setup.basTable.Close();
}
