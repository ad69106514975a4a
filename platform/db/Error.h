#pragma once

#include <QString>
#include <QtGlobal>

#include <stdexcept>

namespace db {

// Every failure of the database layer: the engine's message, or the layer's own refusal.
// Default visibility: it is thrown across the shared libraries and caught by type.
class Q_DECL_EXPORT Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

}  // namespace db
