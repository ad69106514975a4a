#pragma once

#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/grid/DataSource.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

class AddressNumbers;

// The rows of the main window's grid: the record source's query over ADDRESS_INFO and ADDRESS, read a
// page at a time as the grid draws them, so a book of any size opens at once.
// Ticks of the MARK column go straight to ADDRESS_INFO.
//
// The list keeps its address numbers in list order (4 bytes a row), so that any page, a row's number and
// the count cost the same anywhere in the list. The main window's own sources are listed by reading their
// address numbers alone, once per refresh:
// - unsorted, in ADDRESS_INFO's stored order, as a scan of it lists them;
// - sorted by a header ("… ORDER BY A.[ID]", optionally " desc"), equal values by address number: the
//   engine sorts the numbers alone, in its temp store, leaving nothing in the book;
// - a condition set, its members alone, in the order above, in one statement.
// Any other source is read in its own order by the engine.
class AddressList : public grid::DataSource {
public:
    AddressList();
    ~AddressList() override;
    // Opens its own connection on the book, as the data control has; throws db::Error. A book opened for
    // writing loses the sort indexes earlier versions left in it.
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
    // A tick the book refuses is not shown as stored; why is told through writeRefused.
    bool setValue(int row, int column, const QVariant& value) override;
    std::function<void(const db::Error&)> writeRefused;
    void refresh() override;

    // Marks or unmarks every address the query lists, in one statement.
    void setAllMarks(bool mark);
    // Marks or unmarks the addresses of the given rows, in one transaction; throws db::Error.
    void setMarks(const QList<int>& rows, bool mark);
    // The ADDRESS_INFO number of a listed row (its first column).
    int addressNo(int row) const;
    // The numbers of the given rows, in the order given.
    QList<int> addressNos(const QList<int>& rows) const;
    // Takes the rows (ascending) whose addresses were removed out of the list without reading it again, in
    // what the rows cost, not the list: the rows already read stay, in the new numbering, and only the rows
    // that moved in beside them are read when asked. False when the list
    // no longer holds those addresses at those rows (it was read again since): it is read afresh when next
    // asked, and the grid must take its rows again.
    bool forget(const QList<int>& rows, const QList<int>& numbers);
    // Where one address added or changed stands now, the list brought up to date without reading it again:
    // its row before (-1: not listed) and now (-1: no longer listed, as for a condition set it no longer
    // meets). Its place is found among the other rows (which stay as they were) by the list's own order:
    // a header's order with ties by address number, else ADDRESS_INFO's. `row` is where the caller saw it,
    // a hint. std::nullopt for a source the list does not keep in order itself, or a list not read yet:
    // read it again then. Throws db::Error, the list left as it was.
    struct Place {
        int before = -1;
        int now = -1;
    };
    std::optional<Place> follow(int number, int row = -1);

    // The first row from `from` on that may hold `text` in one of its cells as the grid shows them (a
    // tick shows no text; the columns named in `ticks` are shown as ticks): every row that does is
    // found, a few that do not may be, so the caller tests the row's cells. -1 when none.
    int nextCandidate(const QString& text, const QSet<QString>& ticks, int from) const;

private:
    static constexpr int kPageRows = 200;
    static constexpr int kPagesKept = 16;
    const QVariantList& rowAt(int row) const;
    QList<QVariantList> readByNumber(const QList<int>& numbers) const;
    const QList<int>& keys() const;
    QList<int> readKeys() const;
    // Maps the book for the scans, dropping what an earlier scan left mapped.
    void mapBook() const;
    bool precedes(int number, int other) const;
    void forgetPages();
    static void dropSortIndexes(db::Connection& c);

    mutable db::Connection c_;
    QString sql_;
    QString unsorted_;  // the source without a header's ORDER BY
    QString ordered_;   // a sorted source with address numbers breaking ties
    QString where_;     // the condition of one of the main window's sources
    QString sortColumn_;  // the header's column of a sorted one
    QString order_;       // the ORDER BY of one of the main window's sources
    bool descending_ = false;
    bool known_ = false;  // one of the main window's sources
    QStringList columns_;
    // A page of rows read. After a removal a page may hold rows not read yet (those that moved in from a
    // page never read): they are read when first asked, a few at a time, not the whole page again.
    struct Page {
        QList<QVariantList> rows;
        QList<bool> unread;  // by row of the page; empty when every row was read
    };
    void readUnread(Page& page, int number, qsizetype from) const;
    mutable QHash<int, Page> pages_;
    mutable QList<int> recent_;  // page numbers, most recent last
    mutable QList<int> keys_;    // address numbers in list order, once read
    mutable bool keysRead_ = false;
    // The last search's addresses that may hold its text.
    mutable QString searched_;
    mutable QSet<QString> searchedTicks_;
    mutable std::unique_ptr<AddressNumbers> found_;
};
