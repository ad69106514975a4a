#pragma once

#include "platform/db/Recordset.h"

#include <QString>
#include <QVariant>

#include <memory>

namespace db {

namespace detail {
class Session;
}

// How a connection opens its file. Neither ever creates one (catalog::createDatabase does).
enum class Access {
    ReadWrite,  // for writing; read-only when the file or its folder cannot be written (see isReadOnly)
    ReadOnly,   // reads only, and changes nothing in the file: for looking at a file before trusting it
};

// One connection to a database file, opened from the connection string text. Statements are written
// in the Jet dialect, with '?' for bound values; each distinct text is translated and prepared once.
// Releasing a connection inside a transaction rolls the transaction back.
class Connection {
public:
    Connection();
    explicit Connection(const QString& connectionString, Access access = Access::ReadWrite);
    ~Connection();
    Connection(Connection&&) noexcept;
    Connection& operator=(Connection&&) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Throws db::Error (also for a file that is no database, an empty one included); never shows the string.
    void open(const QString& connectionString, Access access = Access::ReadWrite);
    void close();
    bool isOpen() const;
    // Writes fail with db::Error::Cause::ReadOnly.
    bool isReadOnly() const;
    QString dataSource() const;
    // How long a statement waits for another connection's lock before it fails with Cause::Locked
    // (5000 ms when opened).
    void setBusyTimeout(int ms);

    // Runs a statement; returns the number of rows it changed.
    int execute(const QString& sql, const Params& params = {});
    // Opens a forward-only, read-only record set on its first row.
    Recordset query(const QString& sql, const Params& params = {});
    // The first column of the first row; an invalid QVariant when there is no row.
    QVariant scalar(const QString& sql, const Params& params = {});
    // The collating sequence a table's column declares ("BINARY" when it names none, "NOCASE", …, upper
    // case); empty when the table or the column does not exist.
    QString columnCollation(const QString& table, const QString& column);

    void beginTrans();  // nests
    void commitTrans();
    void rollbackTrans();
    int transactionLevel() const;
    // True when a transaction was begun and the engine has ended it by itself (a full disk, an I/O error
    // or a ROLLBACK conflict clause undo the whole transaction): what was written since beginTrans is gone
    // and later statements would run each on its own. rollbackTrans then only forgets the transaction;
    // commitTrans throws.
    bool transactionLost() const;

private:
    std::shared_ptr<detail::Session> session() const;
    std::shared_ptr<detail::Session> session_;
};

// Closes every connection this thread opened in the process, whatever library holds it (its transaction
// rolled back, its log folded, its book's guard released): the program's end where it cannot unwind (a
// signal, the display lost). The Connection objects stay, closed: a later use fails, their release does
// nothing. Connections of other threads are left to them.
void closeAll();

// Rolls back unless committed: the guard for every transaction the system asks for.
class Transaction {
public:
    explicit Transaction(Connection& c) : c_(c) { c_.beginTrans(); }
    ~Transaction() {
        if (!done_) {
            try {
                c_.rollbackTrans();
            } catch (...) {  // nothing sensible to do in a destructor; the connection rolls back on release
            }
        }
    }
    void commit() {
        c_.commitTrans();
        done_ = true;
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Connection& c_;
    bool done_ = false;
};

}  // namespace db
