#pragma once

#include <QString>
#include <QVariant>

#include <vector>

namespace db {
class Connection;
}

namespace addressstore {

// Today's date as the book stores it ("yyyy/MM/dd"). The clock is read every time, the time zone only
// once a day: asking for the local date costs a look-up of the zone file, too much for every row of an
// import.
class Today {
public:
    const QString& text();

private:
    QString text_;
    qint64 nextMidnight_ = 0;  // seconds since the epoch when text_ ends
};

// The one writer of a new address, for the record entry window, the import and the manual screens: the
// ADDRESS row with the values given, then its ADDRESS_INFO row (MARK false, CREATE_DATE today). Keep one
// for many addresses: it reuses the statement text of the last column list.
class NewAddressWriter {
public:
    struct Value {
        QString column;  // a field id of the book (checked by the caller), as it stands or in double quotes
        QVariant value;  // bound; Null writes Null
    };

    explicit NewAddressWriter(db::Connection& c) : c_(c) {}

    // Throws db::Error when the book refuses a row. A refused ADDRESS_INFO row takes the ADDRESS row back
    // out, so that nothing of the address stays even without a transaction of the caller's to undo.
    void add(int addressNo, const std::vector<Value>& values);

private:
    db::Connection& c_;
    Today today_;
    std::vector<QString> columns_;  // of the last statement text
    QString sql_;
};

}  // namespace addressstore
