#pragma once

#include <QString>
#include <QtGlobal>

#include <stdexcept>

namespace db {

// Every failure of the database layer: the engine's message, or the layer's own refusal.
// Default visibility: it is thrown across the shared libraries and caught by type.
class Q_DECL_EXPORT Error : public std::runtime_error {
public:
    // Why a statement could not write, where the user can do something about it.
    enum class Cause {
        Other,
        ReadOnly,  // the file or the connection is read-only
        Locked,    // another connection holds the file
        InUse,     // another program, here or on another machine, has the book open (BookGuard.h)
        NotADatabase,  // the file is none (an empty file included); any other failure is not this
    };

    explicit Error(const QString& message, Cause cause = Cause::Other)
        : std::runtime_error(message.toStdString()), message_(message), cause_(cause) {}
    const QString& message() const { return message_; }
    Cause cause() const { return cause_; }

private:
    QString message_;
    Cause cause_;
};

}  // namespace db
