#pragma once

#include "Connection.h"
#include "DataSource.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The rows of the main window's grid: the record source's query over ADDRESS_INFO and ADDRESS, read a
// page at a time as the grid draws them, so a book of any size opens at once and memory stays flat.
// Ticks of the MARK column go straight to ADDRESS_INFO.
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
    // The ADDRESS_INFO number of a listed row (its first column).
    int addressNo(int row) const;

private:
    static constexpr int kPageRows = 200;
    static constexpr int kPagesKept = 16;
    const QVariantList& rowAt(int row) const;

    mutable db::Connection c_;
    QString sql_;
    mutable int rows_ = -1;  // counted on first need
    QStringList columns_;
    mutable QHash<int, QList<QVariantList>> pages_;
    mutable QList<int> recent_;  // page numbers, most recent last
};
