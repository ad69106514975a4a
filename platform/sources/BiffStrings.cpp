/*
 * Decodes the texts of Excel 97-2003 records: unicodeText reads one within a single record, and
 * SharedStrings reads the SST and CONTINUE records, added in order, through one cursor (part_,
 * at_) that ready(), byte(), number(), skip() and chars() all move. Each read stops at the end of
 * the data, so a damaged table gives the strings read so far.
 */
#include "platform/sources/BiffStrings.h"

#include "platform/sources/LittleEndian.h"

#include <algorithm>

namespace sources::biff {
namespace {

// Clips to the bytes the record holds; an odd byte left at the end of a wide text is dropped by
// bytes / 2.
QString characters(const QByteArray& r, qsizetype at, int count, bool wide) {
    if (at >= r.size()) return {};
    if (wide) {
        const qsizetype bytes = std::min<qsizetype>(qsizetype(count) * 2, r.size() - at);
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(r.constData() + at), bytes / 2);
    }
    // One byte each: the characters U+0000 to U+00FF.
    return QString::fromLatin1(r.constData() + at, std::min<qsizetype>(count, r.size() - at));
}

}  // namespace

RecordText unicodeText(const QByteArray& r, qsizetype at, int countBytes) {
    const int count = int(little(r, at, countBytes));
    at += countBytes;
    const quint8 flags = at < r.size() ? quint8(r[at]) : 0;
    ++at;
    quint32 runs = 0, phonetic = 0;
    if (flags & 0x08) {
        runs = u16(r, at);
        at += 2;
    }
    if (flags & 0x04) {
        phonetic = u32(r, at);
        at += 4;
    }
    const bool wide = flags & 0x01;
    RecordText out{characters(r, at, count, wide), 0};
    // The end follows from the stated count, not from the characters read, so a clipped text still
    // moves the caller past it: count 3, narrow, no runs, countBytes 2 at 10 gives end 16.
    out.end = at + qsizetype(count) * (wide ? 2 : 1) + qsizetype(runs) * 4 + phonetic;
    return out;
}

std::vector<QString> SharedStrings::read() {
    std::vector<QString> out;
    part_ = 0;
    at_ = 8;  // the total and unique counts
    while (true) {
        quint32 count = 0;
        quint8 flags = 0;
        if (!number(2, count) || !byte(flags)) break;
        quint32 runs = 0, extra = 0;
        if ((flags & 0x08) && !number(2, runs)) break;
        if ((flags & 0x04) && !number(4, extra)) break;
        out.push_back(chars(int(count), flags & 0x01));
        skip(qsizetype(runs) * 4 + extra);
    }
    return out;
}

bool SharedStrings::ready() {
    // Empty parts are passed over too.
    while (part_ < parts_.size() && at_ >= parts_[part_].size()) {
        ++part_;
        at_ = 0;
    }
    return part_ < parts_.size();
}

bool SharedStrings::byte(quint8& out) {
    if (!ready()) return false;
    out = quint8(parts_[part_].at(at_++));
    return true;
}

bool SharedStrings::number(qsizetype bytes, quint32& out) {
    out = 0;
    for (qsizetype k = 0; k < bytes; ++k) {
        quint8 b = 0;
        if (!byte(b)) return false;
        out |= quint32(b) << (8 * k);
    }
    return true;
}

void SharedStrings::skip(qsizetype bytes) {
    while (bytes > 0 && ready()) {
        const qsizetype step = std::min(bytes, parts_[part_].size() - at_);
        at_ += step;
        bytes -= step;
    }
}

QString SharedStrings::chars(int count, bool wide) {
    QString text;
    while (count > 0 && part_ < parts_.size()) {
        if (at_ >= parts_[part_].size()) {
            if (++part_ >= parts_.size()) break;
            at_ = 0;
            // The first byte of a continuing part repeats only the width flag; the count, runs and
            // phonetic size stay those read in the string's header.
            if (!parts_[part_].isEmpty()) wide = quint8(parts_[part_].at(at_++)) & 0x01;
            continue;
        }
        const QByteArray& r = parts_[part_];
        const int width = wide ? 2 : 1;
        // Only whole characters of this part: with 3 bytes left of a wide text, here is 1, then 0,
        // which ends the read.
        const int here = int(std::min<qsizetype>(count, (r.size() - at_) / width));
        text += characters(r, at_, here, wide);
        at_ += qsizetype(here) * width;
        count -= here;
        if (here == 0 && at_ < r.size()) break;  // half a character: a broken file
    }
    return text;
}

}  // namespace sources::biff
