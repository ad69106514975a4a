#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace sources {

// The records of a comma-separated text (rules in README.md), read from the file a piece at a time.
// Opening scans the text once (a large file in two halves at once): it checks the encoding, the quotes and
// that no value runs on past 1 MiB, counts the records and notes where every 64th begins. A record's values
// are decoded when asked for, from a buffer of 256 KiB that moves along the file. A file of any length thus costs about that buffer and
// 16 bytes per 64 records.
// The file is open only while a piece of it is read: a file this process holds open counts as in use
// for the transfer windows, so a reader must not keep one open (and its close would drop the locks of
// anyone else in the process on that file).
// The first record holds the field names; record 0 is the one after it.
class TextRecords {
public:
    enum class Encoding { Cp932, Utf8 };

    // Scans the file at path, open at fd (taken over: closed once scanned); later pieces are read by
    // opening the path again, as long as it is the same file. Throws SourceError (NotCp932, Damaged,
    // Unreadable) whose message is only the reason (and the line of a value too long): the caller names the file.
    static std::shared_ptr<TextRecords> fromFile(int fd, const QString& path);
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

    struct Mark {  // where a record begins (the names are record 0 here)
        qint64 record = 0;
        qint64 offset = 0;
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
    void scan(int fd);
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
    quint64 device_ = 0, inode_ = 0;
    mutable qint64 size_;  // less when the file shrinks after the scan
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
