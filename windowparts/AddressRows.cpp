#include "windowparts/AddressRows.h"

#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

void AddressRows::read(db::Connection& c, const QString& sql) {
    columns_.clear();
    rows_.clear();
    db::Recordset rs = c.query(sql);
    for (int i = 0; i < rs.fieldCount(); ++i) columns_ << rs.fieldName(i);
    for (; !rs.eof(); rs.moveNext()) {
        QVariantList values;
        values.reserve(rs.fieldCount());
        for (int i = 0; i < rs.fieldCount(); ++i) values << rs.value(i);
        rows_ << values;
    }
}
