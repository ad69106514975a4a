#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace sources::biff {

// A text of an Excel 97-2003 record: its characters and where the record goes on after it.
struct RecordText {
    QString text;
    qsizetype end = 0;
};

// A text of the Excel 97-2003 form at `at`: a character count of countBytes (1 or 2), a flags byte
// (characters of one or two bytes, formatting runs and phonetic data that follow), then the characters.
RecordText unicodeText(const QByteArray& record, qsizetype at, int countBytes);

// The shared strings: the SST record and the CONTINUE records after it, read as one. A string's
// characters may run on into the next record, which then starts with one byte saying again whether they
// are one byte or two each; anything else runs on as it stands.
class SharedStrings {
public:
    void add(const QByteArray& record) { parts_.push_back(record); }
    std::vector<QString> read();

private:
    bool ready();
    bool byte(quint8& out);
    bool number(qsizetype bytes, quint32& out);
    void skip(qsizetype bytes);
    QString chars(int count, bool wide);

    std::vector<QByteArray> parts_;
    size_t part_ = 0;
    qsizetype at_ = 0;
};

}  // namespace sources::biff
