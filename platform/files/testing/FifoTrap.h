#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace files::testing {

// A FIFO put in place of a file, to show that nothing opening that file waits on it.
class FifoTrap {
public:
    explicit FifoTrap(const QString& path);
    FifoTrap(const FifoTrap&) = delete;
    FifoTrap& operator=(const FifoTrap&) = delete;
    ~FifoTrap();

    bool made() const { return made_; }
    // Opens the other end (without waiting), as a process listening on the FIFO would.
    void listen();
    // What has been written into the FIFO since listen().
    QByteArray heard();
    // Runs work on a thread of its own: true when it ends within a generous guard. When it does not, the
    // other end is opened and fed so that the waiting call returns: a regression fails instead of hanging.
    bool endsWithoutWaiting(const std::function<void()>& work);

private:
    QString path_;
    bool made_ = false;
    int end_ = -1;
};

}  // namespace files::testing
