#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

// The values of one address as the merge reads them: the whole ADDRESS row in one statement, kept until
// another address is asked for. A field id is a column name taken from the book's data, so it is looked
// up among the row's columns and never written into SQL.
class AddressValues {
  public:
    explicit AddressValues(db::Connection& c) : c_(c) {}

    // Forgets the row read before (the next value reads the address again).
    void setAddress(int addressNo);
    // The address whose row is read (or to be read).
    int address() const { return addressNo_; }
    // The column's value as text: "" for Null and for an address that does not exist. A name that is no
    // column of ADDRESS throws db::Error.
    QString text(const QString& fieldId);

  private:
    void load();

    db::Connection& c_;
    int addressNo_ = 0;
    bool loaded_ = false;
    QHash<QString, qsizetype> columns_;  // upper-case name → index
    QStringList values_;                 // empty when the address has no row
};
