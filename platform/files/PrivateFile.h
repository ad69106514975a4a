#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace files {

// A file only its owner may read (a log, a protocol trace, a key), in a folder where a link, a FIFO or a
// device could stand in its place. Such a thing is refused, never followed or waited on: the open does not
// follow a link and does not block, and only a regular file of this user is used.
class PrivateFile {
public:
    enum class Use {
        Read,       // as it stands: refused when others may read or write it, never changed
        Append,     // made with mode 0600 when missing, set back to 0600 when it was looser
        Truncate,   // as Append, emptied
        CreateNew,  // made with mode 0600; fails with Fault::Exists when anything is in its place
    };
    enum class Fault { None, Missing, Exists, Link, NotRegular, NotOwned, OpenToOthers, Other };

    PrivateFile() = default;
    PrivateFile(const PrivateFile&) = delete;
    PrivateFile& operator=(const PrivateFile&) = delete;
    ~PrivateFile() { close(); }

    // False when the file cannot be used; fault() and problem() then say why.
    bool open(const QString& path, Use use);
    bool isOpen() const { return fd_ >= 0; }
    Fault fault() const { return fault_; }
    // Why the last open failed, as a phrase after the file's name ("is a symbolic link").
    const QString& problem() const { return problem_; }

    // The whole buffer (a write cut short is resumed); false when it cannot be written.
    bool write(QByteArrayView bytes);
    // Up to max bytes from the current position.
    QByteArray read(qsizetype max);
    // What was written, on disk.
    bool sync();
    // Cuts the file back to size bytes: what an append that failed part way wrote goes.
    bool truncate(qint64 size);
    void close();

private:
    bool refuse(Fault fault, const QString& problem);

    int fd_ = -1;
    Fault fault_ = Fault::None;
    QString problem_;
};

}  // namespace files
