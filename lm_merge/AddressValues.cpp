/*
 * Reads one ADDRESS row on demand: setAddress only marks it stale, and the next text call loads
 * the row's column names and values together, so names match whatever their case.
 */
#include "lm_merge/AddressValues.h"

#include "platform/db/Connection.h"
#include "platform/db/Error.h"

using namespace Qt::StringLiterals;

void AddressValues::setAddress(int addressNo) {
    addressNo_ = addressNo;
    loaded_ = false;
}

QString AddressValues::text(const QString& fieldId) {
    if (!loaded_) load();
    const auto column = columns_.constFind(fieldId.toUpper());
    if (column == columns_.constEnd()) throw db::Error(u"ADDRESS に項目がありません: "_s + fieldId);
    return values_.isEmpty() ? QString() : values_[*column];
}

void AddressValues::load() {
    columns_.clear();
    values_.clear();
    db::Recordset rs = c_.query(u"select * from ADDRESS where ADDRESS_NO = ?"_s, {addressNo_});
    for (int i = 0; i < rs.fieldCount(); ++i) {
        columns_.insert(rs.fieldName(i).toUpper(), i);
        // Column names are recorded even when no row exists, so an unknown field still throws
        // while a missing address gives empty text.
        if (!rs.eof()) values_ << db::valueText(rs.value(i));
    }
    loaded_ = true;
}
