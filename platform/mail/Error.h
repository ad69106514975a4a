#pragma once

#include <QString>
#include <QtGlobal>

#include <stdexcept>

namespace mail {

// Every failure of a mail session: a number of the send result table and a description.
// Default visibility: it is thrown across the shared libraries and caught by type.
class Q_DECL_EXPORT Error : public std::runtime_error {
public:
    Error(int number, const QString& description, bool connectionLost)
        : std::runtime_error(description.toStdString()),
          number_(number),
          description_(description),
          connectionLost_(connectionLost) {}

    int number() const { return number_; }
    const QString& description() const { return description_; }
    // The connection is gone (dropped, reset, timed out, closed by the server): the session sends
    // nothing more until it is connected again.
    bool connectionLost() const { return connectionLost_; }

private:
    int number_;
    QString description_;
    bool connectionLost_;
};

}  // namespace mail
