/*
 * Replaces each preview column header, which holds a field id, with that field's name from the
 * field table. It stops with a message at the first id that yields no name.
 */
#include "windowparts/PreviewTitles.h"

#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/forms/MessageBox.h"
#include "platform/grid/FlexGrid.h"

using namespace Qt::StringLiterals;

void titlePreviewColumns(db::Connection& c, grid::FlexGrid& grid, QWidget* parent) {
    for (int i = 0; i < grid.cols(); ++i) {
        const QString id = grid.headerText(i);
        // ADDRESS_NO gets its fixed title without a lookup.
        if (id.toUpper() == u"ADDRESS_NO"_s) {
            grid.setHeaderText(i, u"アドレス番号"_s);
            continue;
        }
        QString name;
        try {
            // The header is a column name of the caller's statement: bound, never part of the SQL.
            db::Recordset rs = c.query(u"select field_name from field where field_id=?"_s, {id});
            if (!rs.eof()) name = rs.value(0).toString();
        } catch (const db::Error&) {
        }
        if (name.isEmpty()) {
            forms::msgBox(parent, u"Get Title Error"_s, forms::Buttons::Ok, forms::Icon::Exclamation);
            return;
        }
        grid.setHeaderText(i, name);
    }
}
