#pragma once

#include "platform/sources/FileState.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace sources {

// Whether a text file's reader keeps the descriptor its scan opened (KeepOpen), or opens the path again
// for each piece it reads (Reopen).
enum class FileHold { Reopen, KeepOpen };

// The records of a comma-separated text (rules in README.md), read from the file a piece at a time.
// Opening scans the text once (a large file in two halves at once): it checks the encoding, the quotes and
// that no value runs on past 1 MiB, counts the records and notes where every 64th begins. A record's values
// are decoded when asked for, from a buffer of 256 KiB that moves along the file. A file of any length thus costs about that buffer and
// 16 bytes per 64 records.
// By default the file is open only while a piece of it is read: a file this process holds open counts as
// in use for the transfer windows, so a reader kept for a window must not keep one open (and its close would
// drop the locks of anyone else in the process on that file). A run that reads the file several times keeps
// the descriptor the scan opened instead (FileHold::KeepOpen), so that every read is of the file the scan
// saw: a file renamed over its path, or deleted, still reads as it was.
// A file changed in place after the scan (its size, its modification or change time, or its bytes) is never
// read on: every piece is read only while the file is as the scan left it, looked at before and after the
// read, and only when its bytes are those the scan read (a sum of each piece of 256 KiB, taken by the scan
// and checked whenever the walk reads the piece again: a write that leaves the times as they were, through a
// shared mapping or within one tick of the file's clock, is seen too). Once a change is found the text ends
// where it was found (the records past it read as Null) and changed() says what changed.
// The first record holds the field names; record 0 is the one after it.
class TextRecords {
public:
    enum class Encoding { Cp932, Utf8 };
    // What was found changed in the file since its scan.
    using Change = FileState::Change;

    // Scans the file at path, open at fd (taken over: closed once scanned, or with the records for
    // FileHold::KeepOpen); later pieces are read by opening the path again, as long as it is the same file,
    // or through fd. Throws SourceError (NotCp932, Damaged, Unreadable, Changed while it was scanned) whose
    // message is only the reason (and the line of a value too long): the caller names the file. A scan that
    // fails on a file no longer as it was when the scan began throws Changed: what it found was of no one text.
    // between, when given, is called on the caller's thread after each piece it scans (a large file takes a
    // while: a window is served meanwhile); read once the scan has read what it reads, before what it found
    // is judged.
    static std::shared_ptr<TextRecords> fromFile(int fd, const QString& path, FileHold hold = FileHold::Reopen,
                                                 const std::function<void()>& between = {},
                                                 const std::function<void()>& read = {});
    // The same rules on text in memory (UTF-8).
    static std::shared_ptr<TextRecords> fromText(const QString& text);
    ~TextRecords();
    TextRecords(const TextRecords&) = delete;
    TextRecords& operator=(const TextRecords&) = delete;

    // The first record's values as written (an empty one ""); none when the text has no record.
    const QStringList& names() const { return names_; }
    qint64 count() const { return records_ > 0 ? records_ - 1 : 0; }
    // A value of record (0-based, after the names); Null past the record's own values. Moving on to
    // the next record reads on from the last one; any other record is found from the nearest noted one.
    // The value is decoded from the file's bytes when asked for.
    QVariant value(qint64 record, int field) const;
    // The same value as text ("" Null) written into `into`, whose room is reused when it fits (decode).
    void readText(qint64 record, int field, QString& into) const;
    // How many of the record's first fields its line holds (at most one per name): the rest are Null.
    int heldFields(qint64 record) const;
    // The change a read found, kept from then on; None for text in memory. Costs no look at the file.
    Change changed() const { return change_; }
    // Looks at the file now (through the kept descriptor, or the path) and returns the change found, if
    // none was before.
    Change lookAgain() const;
    // What changed, in words (for a caller to show under its own): "大きさが変わりました (… → … バイト)", ….
    QString changeText() const;
    // The file's state as the scan began, and a sum of the bytes it read (of its pieces' sums): a later scan
    // of the same bytes gives the same (SourceSight). Text in memory: an empty state.
    const FileState& scannedState() const { return scanned_; }
    quint64 sum() const;
    struct Mark {  // where a record begins (the names are record 0 here)
        qint64 record = 0;
        qint64 offset = 0;
    };
    // The sum of a piece of the file the scan read (taken: a scan read it whole).
    struct PieceSum {
        quint64 value = 0;
        bool taken = false;
    };

private:
    struct Part {
        qint64 start = 0;  // in the file
        qint64 length = 0;
    };
    struct Field {
        quint32 firstPart = 0, endPart = 0;  // in parts_; more than one only around doubled quotes
    };

    TextRecords(Encoding encoding, const QString& path, qint64 size, QByteArray memory);
    // The change between the scan's state and the one of fd now, noted when there is one.
    Change compareWith(int fd) const;
    Change note(Change change, qint64 foundSize = -1) const;
    void scan(int fd, const std::function<void()>& between = {});
    void scanMemory();
    // Bytes from offset on, at least want of them unless the text ends first; available says how many.
    const char* window(qint64 offset, qint64 want, qint64* available) const;
    const char* refill(qint64 offset, qint64 want, qint64* available) const;  // the buffer moved (or the text)
    // Parses the record at or after offset (blank lines skipped), its first `keep` values into fields_ and
    // parts_ (the rest only passed over); returns where the next may begin.
    qint64 parse(qint64 offset, qsizetype keep) const;
    void reach(qint64 record) const;  // parses the record into fields_ unless it is there
    void decode(const Field& f, QString& out) const;  // Null for an empty value

    const Encoding encoding_;
    const QString path_;  // empty: fromText
    int fd_ = -1;         // FileHold::KeepOpen: the scan's descriptor
    FileState scanned_;   // as the scan began
    std::vector<PieceSum> sums_;  // of each piece of kChunk bytes the scan read, the file's last however short
    mutable Change change_ = Change::None;
    mutable qint64 foundSize_ = -1;  // the size a look found, for Change::Size
    mutable qint64 size_;  // less once a change is found: the text ends there
    const QByteArray memory_;  // fromText
    qint64 records_ = 0;
    std::vector<Mark> marks_;  // every 64th record, by record (two halves scanned apart count from their own starts)
    QStringList names_;

    mutable QByteArray buffer_;
    mutable qint64 bufferStart_ = 0;
    mutable qint64 current_ = -1;  // the record parsed into fields_
    mutable qint64 next_ = 0;      // where the record after it may begin
    mutable std::vector<Field> fields_;  // of the current record, as many as its line holds up to the last name
    mutable std::vector<Part> parts_;
};

}  // namespace sources
