#include "windowparts/AddressRows.h"

#include "addressbook/YesNoText.h"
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

QVariant AddressRows::value(int row, int column) const {
    const QVariant v = rows_.value(row).value(column);
    // A yes/no field reads as the words the book's print uses, not as the grid's True/False.
    if (v.typeId() == QMetaType::Bool && !v.isNull()) return YesNoText(v.toBool());
    return v;
}
