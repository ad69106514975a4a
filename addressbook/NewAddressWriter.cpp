/*
 * Inserts an address's ADDRESS row with the caller's columns, then its ADDRESS_INFO row stamped
 * with today's date. The insert text is cached for the last column list. Today caches the date
 * text until the next local midnight.
 */
#include "addressbook/NewAddressWriter.h"

#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/text/DateText.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace addressstore {

const QString& Today::text() {
    // nextMidnight_ starts at 0, so the first call always computes the text. After that only the
    // clock is read until the stored midnight passes; a call late on day d keeps the text until
    // 00:00 of day d+1.
    if (QDateTime::currentSecsSinceEpoch() >= nextMidnight_) {
        const QDate today = QDate::currentDate();
        text_ = text::dateText(today);
        nextMidnight_ = QDateTime(today.addDays(1), QTime(0, 0)).toSecsSinceEpoch();
    }
    return text_;
}

void NewAddressWriter::add(int addressNo, const std::vector<Value>& values) {
    // The cached text is reused only for the same columns in the same order. Any change rebuilds
    // it, so alternating two column lists rebuilds it every time.
    bool same = !sql_.isEmpty() && columns_.size() == values.size();
    for (size_t i = 0; same && i < values.size(); ++i) same = columns_[i] == values[i].column;
    if (!same) {
        columns_.clear();
        sql_ = u"insert into address(address_no"_s;
        QString marks = u"?"_s;
        for (const Value& v : values) {
            columns_.push_back(v.column);
            sql_ += u',' + v.column;
            marks += u",?"_s;
        }
        sql_ += u") values("_s + marks + u')';
    }
    db::Params params;
    params.reserve(qsizetype(values.size()) + 1);
    // addressNo is bound first, matching address_no, the first column of every statement text.
    params << addressNo;
    for (const Value& v : values) params << v.value;
    c_.execute(sql_, params);
    try {
        c_.execute(u"insert into address_info(address_no,mark,create_date) values(?,0,?)"_s, {addressNo, today_.text()});
    } catch (const db::Error&) {
        // The ADDRESS row is deleted again before rethrowing, so the address is not left without
        // its info row. The original error is the one passed on.
        try {
            c_.execute(u"delete from address where address_no=?"_s, {addressNo});
        } catch (const db::Error&) {  // the engine ended the transaction: nothing of it stays anyway
        }
        throw;
    }
}

}  // namespace addressstore
