#pragma once

#include "platform/db/Connection.h"
#include "platform/grid/DataSource.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The rows of the main window's grid: the record source's query over ADDRESS_INFO and ADDRESS, read a
// page at a time as the grid draws them, so a book of any size opens at once and memory stays flat.
// Ticks of the MARK column go straight to ADDRESS_INFO.
//
// A source sorted by a header ("… ORDER BY A.[ID]", optionally " desc") is listed in that order with
// equal values by address number. Past its first page it is read by key: its address numbers in order
// once, then each page's rows by number, so the last page costs what the first does.
class AddressList : public grid::DataSource {
public:
    // Opens its own connection on the book, as the data control has; throws db::Error.
    void open(const QString& connectionString);
    void close();
    bool isOpen() const { return c_.isOpen(); }
    // The query to list; read when the grid asks or after refresh().
    void setRecordSource(const QString& sql);
    const QString& recordSource() const { return sql_; }

    int rowCount() const override;
    int columnCount() const override;
    QString columnName(int column) const override;
    QVariant value(int row, int column) const override;
    bool setValue(int row, int column, const QVariant& value) override;
    void refresh() override;

    // Marks or unmarks every address the query lists, in one statement.
    void setAllMarks(bool mark);
    // Marks or unmarks the addresses of the given rows, in one transaction; throws db::Error.
    void setMarks(const QList<int>& rows, bool mark);
    // The ADDRESS_INFO number of a listed row (its first column).
    int addressNo(int row) const;
    // The numbers of the given rows (ascending), read together rather than a page each.
    QList<int> addressNos(const QList<int>& rows) const;

private:
    static constexpr int kPageRows = 200;
    static constexpr int kPagesKept = 16;
    bool sorted() const { return !unsorted_.isEmpty(); }
    const QVariantList& rowAt(int row) const;
    QList<QVariantList> readPage(int page) const;
    QList<QVariantList> readByNumber(const QList<int>& numbers) const;
    const QList<int>& keys() const;
    void forgetPages();

    mutable db::Connection c_;
    QString sql_;
    QString unsorted_;  // a sorted source without its ORDER BY; empty for any other
    QString ordered_;   // a sorted source with address numbers breaking ties
    mutable int rows_ = -1;  // counted on first need
    QStringList columns_;
    mutable QHash<int, QList<QVariantList>> pages_;
    mutable QList<int> recent_;  // page numbers, most recent last
    mutable QList<int> keys_;    // a sorted source's address numbers in order, once read
    mutable bool keysRead_ = false;
};
