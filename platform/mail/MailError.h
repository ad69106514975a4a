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

    // A failed exchange with the server: the description is the mail library's own (English) text, and
    // serverReply the line the server refused with, if it refused.
    static Error ofExchange(int number, const QString& description, bool connectionLost, const QString& serverReply) {
        Error e(number, description, connectionLost);
        e.exchange_ = true;
        e.serverReply_ = serverReply;
        return e;
    }

    int number() const { return number_; }
    const QString& description() const { return description_; }
    // The connection is gone (dropped, reset, timed out, closed by the server): the session sends
    // nothing more until it is connected again.
    bool connectionLost() const { return connectionLost_; }
    bool ofExchange() const { return exchange_; }
    const QString& serverReply() const { return serverReply_; }

private:
    int number_;
    QString description_;
    bool connectionLost_;
    bool exchange_ = false;
    QString serverReply_;
};

}  // namespace mail
