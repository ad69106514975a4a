#pragma once

namespace db {
class Connection;
}

// The transaction a condition dialog holds from its making to its close: begun at once, committed only by
// an accepted OK, rolled back by any other close (or, quietly, when it is destroyed still open).
class DialogTransaction {
  public:
    explicit DialogTransaction(db::Connection& c);  // throws db::Error when it cannot begin
    ~DialogTransaction();
    DialogTransaction(const DialogTransaction&) = delete;
    DialogTransaction& operator=(const DialogTransaction&) = delete;

    bool isOpen() const { return open_; }
    void commit();    // throws db::Error and stays open when the commit fails
    void rollback();  // throws db::Error; closed either way

  private:
    db::Connection& c_;
    bool open_ = false;
};
