#pragma once

class QWidget;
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

    // The dialog's two ends: a failure is shown on dialog instead of thrown. commitShown returns whether
    // it committed; closeShown rolls back only what is still open.
    bool commitShown(QWidget* dialog);
    void closeShown(QWidget* dialog);

  private:
    db::Connection& c_;
    bool open_ = false;
};
