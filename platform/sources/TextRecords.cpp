#include "platform/sources/TextRecords.h"

#include "platform/sources/SourceSight.h"
#include "platform/sources/SourceTable.h"
#include "platform/text/Cp932.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>
#include <fcntl.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

namespace sources {
namespace {

// What the scan reads at a time and the walk holds. Small, since each page a process touches first costs a
// fault, and a fresh process reading one file pays for every one.
constexpr qint64 kChunk = qint64(256) << 10;
constexpr qint64 kMarkEvery = 64;
constexpr qint64 kScanApart = qint64(4) << 20;  // a file this large is scanned in two halves at once
// The longest value a text may hold: far more than any field of the book takes (a memo holds 2,000
// characters), so a longer one is damage, refused before it is read into memory. Looked for at the end of
// each piece of the scan: a value still open this far past its start.
constexpr qint64 kLongestValue = qint64(1) << 20;
// The longest record: a few values as long as any may be. A longer one is damage too, looked for the same way:
// a record still open this far past its start (its values past the last name would cost a field each).
constexpr qint64 kLongestRecord = qint64(4) << 20;
// The most names a first line may hold: the widest sheet a spreadsheet program writes, far beyond the few
// hundred fields a book maps. A wider header is damage; every window and run shows each field, so a header
// of millions would cost each of them millions.
constexpr qsizetype kMostFields = 16384;

bool isLineEnd(char c) { return c == '\n' || c == '\r'; }
bool endsField(char c) { return c == ',' || c == '\n' || c == '\r'; }
bool isStructural(unsigned char c) { return c == ',' || c == '"' || c == '\n' || c == '\r'; }

// Where the value from p[i] on ends: the first comma or line break before n, or n. Sixteen bytes at a time
// (SSE2, which every x86-64 has), else eight, the bytes equal to each such character found as the zero
// bytes of a word xor-ed with it (the lowest one flagged is exact). Bytes beyond ASCII never end a value,
// so pairs need no care.
qint64 valueEnd(const char* p, qint64 i, qint64 n) {
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi8(','), lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i ends = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, comma), _mm_cmpeq_epi8(v, lf)), _mm_cmpeq_epi8(v, cr));
        if (const int found = _mm_movemask_epi8(ends)) return i + std::countr_zero(unsigned(found));
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        constexpr quint64 ones = 0x0101010101010101u, highs = 0x8080808080808080u;
        const auto zeros = [](quint64 x) { return (x - ones) & ~x & highs; };
        for (; i + 8 <= n; i += 8) {
            quint64 v;
            std::memcpy(&v, p + i, 8);
            const quint64 found = zeros(v ^ (ones * ',')) | zeros(v ^ (ones * '\n')) | zeros(v ^ (ones * '\r'));
            if (found) return i + std::countr_zero(found) / 8;
        }
    }
    while (i < n && !endsField(p[i])) ++i;
    return i;
}

[[noreturn]] void readFailed(int error) {
    const QString words = QString::fromLocal8Bit(std::strerror(error));
    throw SourceError(SourceError::Reason::Unreadable, QStringLiteral("読み込めません (%1)").arg(words), words);
}

// Reads up to length bytes at offset; fewer only at the end of the file.
qint64 readAt(int fd, char* to, qint64 length, qint64 offset) {
    qint64 got = 0;
    while (got < length) {
        const ssize_t n = ::pread(fd, to + got, size_t(length - got), off_t(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) readFailed(errno);
        if (n == 0) break;
        got += n;
    }
    return got;
}

// Whether bytes are UTF-8 with something beyond ASCII, checked a piece at a time: many such byte runs
// are valid CP932 too, and would read as garbage without a word.
class Utf8Check {
public:
    void feed(const unsigned char* p, qint64 n) {
        for (qint64 i = 0; i < n && possible_; ++i) {
            const unsigned char c = p[i];
            if (follow_ > 0) {
                if ((c & 0xC0) != 0x80) possible_ = false;
                --follow_;
                continue;
            }
            if (c < 0x80) continue;
            beyondAscii_ = true;
            if (c >= 0xC2 && c <= 0xDF) follow_ = 1;
            else if (c >= 0xE0 && c <= 0xEF) follow_ = 2;
            else if (c >= 0xF0 && c <= 0xF4) follow_ = 3;
            else possible_ = false;
        }
    }
    bool isUtf8Text() const { return possible_ && follow_ == 0 && beyondAscii_; }
    // Takes in the check of the text that follows, begun at a character's start.
    void append(const Utf8Check& next) {
        possible_ = possible_ && follow_ == 0 && next.possible_;
        follow_ = next.follow_;
        beyondAscii_ = beyondAscii_ || next.beyondAscii_;
    }

private:
    bool possible_ = true, beyondAscii_ = false;
    int follow_ = 0;
};

// The quotes and record starts of the whole text, and its CP932 bytes, one pass a piece at a time.
// Bytes beyond ASCII never end a value: in CP932 a pair's second byte is 0x40 or more, never a quote,
// comma or line break, and in UTF-8 every byte of a character is 0x80 or more.
class Scanner {
public:
    explicit Scanner(bool cp932) : table_(cp932 ? &text::Cp932DecodeTable::instance() : nullptr) {
        for (int b = 0; b < 256; ++b) {
            const auto c = static_cast<unsigned char>(b);
            if (isStructural(c)) classes_[c] = kEnds;
            else if (c < 0x80 || !table_) classes_[c] = kPlain;
            else if (table_->single(c) == text::Cp932DecodeTable::kLead) classes_[c] = kLead;
            else if (table_->single(c) == text::Cp932DecodeTable::kInvalid) classes_[c] = kNone;
            else classes_[c] = kPlain;
        }
    }

    // False at a byte that is no CP932, or once a value or record is longer than any may be (tooLong()). Runs of bytes
    // that end nothing are passed over in a tight loop.
    bool feed(const unsigned char* p, qint64 n, qint64 base, std::vector<TextRecords::Mark>& marks) {
        qint64 i = 0;
        if (lead_ && n > 0) {
            if (table_->pair(lead_, p[0]) == text::Cp932DecodeTable::kInvalid) return false;
            lead_ = 0;
            ++pairs_;
            i = 1;
        }
        // Locals, kept in registers: members would be read again after each byte read through p.
        const unsigned char* const classes = classes_.data();
        const text::Cp932DecodeTable* const table = table_;
        State state = state_;
        qint64 pairs = pairs_, records = records_, valueStart = valueStart_, recordStart = recordStart_;
        const auto done = [&](bool result) {
            state_ = state;
            pairs_ = pairs;
            records_ = records;
            valueStart_ = valueStart;
            recordStart_ = recordStart;
            return result;
        };
        const auto begin = [&](qint64 at) {
            if (records % kMarkEvery == 0) marks.push_back({records, at});
            ++records;
            recordStart = at;
            state = FieldStart;
        };
        while (i < n) {
            const unsigned char b = p[i];
            if (classes[b] != kEnds) {
                if (state == LineStart) begin(base + i);
                if (state == FieldStart) valueStart = base + i;
                if (state == FieldStart || state == QuoteSeen) state = Unquoted;
                while (i < n) {
                    const unsigned char k = classes[p[i]];
                    if (k == kPlain) {
                        ++i;
                        continue;
                    }
                    if (k == kEnds) break;
                    if (k == kNone) return done(false);
                    if (i + 1 >= n) {  // its second byte starts the next piece
                        lead_ = p[i];
                        return done(true);
                    }
                    if (table->pair(p[i], p[i + 1]) == text::Cp932DecodeTable::kInvalid) return done(false);
                    ++pairs;
                    i += 2;
                }
                continue;
            }
            switch (state) {
                case LineStart:
                    if (isLineEnd(char(b))) break;
                    begin(base + i);
                    [[fallthrough]];
                case FieldStart:
                    if (b == '"') {
                        state = Quoted;
                        valueStart = base + i;
                        quoteAt_ = base + i;
                        quoteChar_ = base + i - pairs;
                    } else if (isLineEnd(char(b))) {
                        state = LineStart;
                    }
                    break;
                case Unquoted:
                    if (b == ',') state = FieldStart;
                    else if (isLineEnd(char(b))) state = LineStart;
                    break;
                case Quoted:
                    if (b == '"') state = QuoteSeen;
                    break;
                case QuoteSeen:
                    if (b == '"') state = Quoted;
                    else if (b == ',') state = FieldStart;
                    else if (isLineEnd(char(b))) state = LineStart;
                    break;
            }
            ++i;
        }
        // A value or a record still open this long past its start is too long: looked at once a piece, so that
        // values cost nothing more to scan. Any longer than the bound and a piece is found, none up to the bound.
        if (state != LineStart && state != FieldStart && base + n - valueStart > kLongestValue) {
            tooLong_ = {valueStart, TooLong::Value};
            return done(false);
        }
        if (state != LineStart && base + n - recordStart > kLongestRecord) {
            tooLong_ = {recordStart, TooLong::Record};
            return done(false);
        }
        return done(true);
    }
    // Where the value or record begins that is longer than any may be; at -1 for none.
    struct TooLong {
        enum What { Value, Record };
        qint64 at = -1;
        What what = Value;
    };
    const TooLong& tooLong() const { return tooLong_; }
    bool endsInsideAPair() const { return lead_ != 0; }
    bool atLineStart() const { return state_ == LineStart; }
    // Takes in the scan of the text that follows, begun at a line's start while this one ended at one.
    void append(const Scanner& next, std::vector<TextRecords::Mark>& marks, std::vector<TextRecords::Mark>& nextMarks) {
        for (TextRecords::Mark& m : nextMarks) marks.push_back({records_ + m.record, m.offset});
        if (next.state_ == Quoted) {
            quoteAt_ = next.quoteAt_;
            quoteChar_ = next.quoteChar_ - pairs_;
        }
        state_ = next.state_;
        valueStart_ = next.valueStart_;
        recordStart_ = next.recordStart_;
        lead_ = next.lead_;
        pairs_ += next.pairs_;
        records_ += next.records_;
    }
    bool quoteLeftOpen() const { return state_ == Quoted; }
    qint64 quoteAt() const { return quoteAt_; }
    qint64 quoteChar() const { return quoteChar_; }  // counted in characters (CP932)
    qint64 records() const { return records_; }

private:
    enum State { LineStart, FieldStart, Unquoted, Quoted, QuoteSeen };
    // What a byte is to the scan: part of a value, the end of one (or a quote), a CP932 lead byte, or none.
    enum Class : unsigned char { kPlain, kEnds, kLead, kNone };
    const text::Cp932DecodeTable* table_;  // none for UTF-8
    std::array<unsigned char, 256> classes_{};
    State state_ = LineStart;
    unsigned char lead_ = 0;
    qint64 pairs_ = 0, records_ = 0, quoteAt_ = 0, quoteChar_ = 0;
    qint64 valueStart_ = 0, recordStart_ = 0;
    TooLong tooLong_;
};

}  // namespace

TextRecords::TextRecords(Encoding encoding, const QString& path, qint64 size, QByteArray memory)
    : encoding_(encoding), path_(path), size_(size), memory_(std::move(memory)) {}

TextRecords::~TextRecords() {
    if (fd_ >= 0) ::close(fd_);
}

std::shared_ptr<TextRecords> TextRecords::fromFile(int fd, const QString& path, FileHold hold,
                                                   const std::function<void()>& between,
                                                   const std::function<void()>& read) {
    struct FdCloser {
        int fd;
        ~FdCloser() {
            if (fd >= 0) ::close(fd);
        }
    } closer{fd};
    FileState state;
    if (!FileState::of(fd, state)) readFailed(errno);
    std::shared_ptr<TextRecords> t(new TextRecords(Encoding::Cp932, path, state.size, {}));
    t->scanned_ = state;
    t->sums_.resize(size_t((state.size + kChunk - 1) / kChunk));
    if (hold == FileHold::KeepOpen) {  // the records close it
        t->fd_ = fd;
        closer.fd = -1;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    try {
        t->scan(fd, between);
    } catch (const SourceError& e) {
        // A scan that failed on a file written meanwhile (a save cuts it to nothing, then writes it: a quote or
        // a character cut off) found no fault of the file: it changed while it was read.
        if (e.reason() == SourceError::Reason::Changed) throw;
        if (read) read();
        if (t->compareWith(fd) != Change::None) throw SourceError(SourceError::Reason::Changed, t->changeText());
        throw;
    }
    if (read) read();
    // Written while it was scanned, the file was read as no one text.
    if (t->compareWith(fd) != Change::None || t->size_ != t->scanned_.size)
        throw SourceError(SourceError::Reason::Changed, t->changeText());
    return t;
}

TextRecords::Change TextRecords::note(Change change, qint64 foundSize) const {
    if (change_ == Change::None) {
        change_ = change;
        foundSize_ = foundSize;
    }
    return change;
}

TextRecords::Change TextRecords::compareWith(int fd) const {
    FileState now;
    if (!FileState::of(fd, now)) return note(Change::Unreadable);
    const Change change = scanned_.changeTo(now);
    return change == Change::None ? change : note(change, change == Change::Size ? now.size : -1);
}

TextRecords::Change TextRecords::lookAgain() const {
    if (path_.isEmpty() || change_ != Change::None) return change_;
    if (fd_ >= 0) return compareWith(fd_);
    const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return note(Change::Replaced);
    const Change found = compareWith(fd);
    ::close(fd);
    return found;
}

QString TextRecords::changeText() const { return sources::changeText(change_, scanned_.size, foundSize_); }

quint64 TextRecords::sum() const {
    std::vector<quint64> pieces;
    pieces.reserve(sums_.size());
    for (const PieceSum& p : sums_) pieces.push_back(p.taken ? p.value : 0);
    return bytesSum(reinterpret_cast<const char*>(pieces.data()), qint64(pieces.size() * sizeof(quint64)));
}

std::shared_ptr<TextRecords> TextRecords::fromText(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    const qint64 size = utf8.size();
    std::shared_ptr<TextRecords> t(new TextRecords(Encoding::Utf8, QString(), size, std::move(utf8)));
    t->scan(-1);
    return t;
}

namespace {

[[noreturn]] void notCp932() {
    throw SourceError(SourceError::Reason::NotCp932, QStringLiteral("Shift-JIS (CP932) のテキストではありません"));
}

// Feeds n bytes at base to the scan; false when it stopped at a value or record longer than any may be (the
// scanner's tooLong). Throws SourceError for bytes that are no CP932.
bool feedScan(const char* p, qint64 n, qint64 base, Scanner& scanner, Utf8Check& utf8,
              std::vector<TextRecords::Mark>& marks) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    utf8.feed(u, n);
    if (scanner.feed(u, n, base, marks)) return true;
    if (scanner.tooLong().at < 0) notCp932();
    return false;
}

// How the scan of a part treats the sums of the pieces it reads: notes them, or (a part scanned again)
// checks them against those noted before (a scan that stopped early noted only some).
enum class Sums { Note, Check };

// Scans the file from `from` a piece at a time, up to `to` or, when to < 0, to its end; returns where it
// stopped, early at a value or record longer than any may be. The file is read in its pieces (kChunk bytes
// from a multiple of kChunk), from the one `from` lies in; each whole one read (and the file's last) has its
// sum noted in sums or checked against it. The bytes of that first piece before `from` go to `lead` when
// asked for; between, when given, is called after each piece. Throws SourceError for bytes that are no CP932,
// a failed read, or a piece changed since it was scanned before. The pieces are read into chunk (made to size).
qint64 scanPieces(int fd, qint64 from, qint64 to, QByteArray& chunk, Scanner& scanner, Utf8Check& utf8,
                  std::vector<TextRecords::Mark>& marks, std::vector<TextRecords::PieceSum>& sums, Sums mode,
                  QByteArray* lead = nullptr, const std::function<void()>& between = {}) {
    qint64 at = from / kChunk * kChunk;
    chunk.resize(qsizetype(std::min(kChunk, std::max<qint64>(to < 0 ? kChunk : to - at, 1))));
    while (to < 0 || at < to) {
        const qint64 want = to < 0 ? chunk.size() : std::min<qint64>(chunk.size(), to - at);
        const qint64 got = readAt(fd, chunk.data(), want, at);
        if (got == 0) break;
        if (const auto k = size_t(at / kChunk); k < sums.size() && (got == kChunk || (to < 0 && got < want))) {
            const quint64 sum = bytesSum(chunk.constData(), got);
            if (mode == Sums::Check && sums[k].taken && sums[k].value != sum)
                throw SourceError(SourceError::Reason::Changed, changeText(FileState::Change::Written));
            sums[k] = {sum, true};
        }
        const qint64 skip = std::max<qint64>(from - at, 0);
        if (skip > 0 && lead) *lead = QByteArray(chunk.constData(), qsizetype(std::min(skip, got)));
        if (skip < got && !feedScan(chunk.constData() + skip, got - skip, at + skip, scanner, utf8, marks)) return at + got;
        at += got;
        if (between) between();
    }
    return at;
}

// The line breaks among n bytes, CR LF as one (afterCr carries a CR over to the next piece).
qint64 lineBreaks(const char* p, qint64 n, bool& afterCr) {
    qint64 lines = 0;
    for (qint64 i = 0; i < n; ++i) {
        if (p[i] == '\r' || (p[i] == '\n' && !afterCr)) ++lines;
        afterCr = p[i] == '\r';
    }
    return lines;
}

[[noreturn]] void tooLong(const Scanner::TooLong& what, qint64 line) {
    throw SourceError(SourceError::Reason::Damaged,
                      what.what == Scanner::TooLong::Value
                          ? QStringLiteral("%1 行目の値が長すぎます (1 MiB を超えています)").arg(line)
                          : QStringLiteral("%1 行目のレコードが長すぎます (4 MiB を超えています)").arg(line));
}

[[noreturn]] void tooManyNames(qint64 line) {
    throw SourceError(SourceError::Reason::Damaged,
                      QStringLiteral("%1 行目の項目名が多すぎます (%2 を超えています)").arg(line).arg(kMostFields));
}

// The line (counted from 1, every line break, CR LF as one) the byte at offset lies on: the file is read again
// up to it, a piece at a time.
qint64 lineInFile(int fd, qint64 offset) {
    QByteArray chunk(qsizetype(kChunk), Qt::Uninitialized);
    qint64 lines = 1;
    bool afterCr = false;
    for (qint64 at = 0; at < offset;) {
        const qint64 got = readAt(fd, chunk.data(), std::min<qint64>(kChunk, offset - at), at);
        if (got == 0) break;
        lines += lineBreaks(chunk.constData(), got, afterCr);
        at += got;
    }
    return lines;
}

qint64 lineInMemory(const QByteArray& text, qint64 offset) {
    bool afterCr = false;
    return 1 + lineBreaks(text.constData(), offset, afterCr);
}

// Refuses the file for the value or record that is too long, naming the line it begins on; nothing for none.
void refuseTooLong(int fd, const Scanner& scanner) {
    if (scanner.tooLong().at >= 0) tooLong(scanner.tooLong(), lineInFile(fd, scanner.tooLong().at));
}

// Where a large file's second half begins for a scan of its own: after the first line break from the
// piece in the middle on (a byte no pair ends in, so a character begins after it), or -1 for none near it.
qint64 secondHalf(int fd, qint64 size) {
    constexpr qint64 kLook = 16 * 1024;
    QByteArray bytes(int(kLook), Qt::Uninitialized);
    const qint64 middle = size / 2 / kChunk * kChunk;
    const qint64 got = readAt(fd, bytes.data(), std::min(kLook, size - middle), middle);
    const auto* lf = static_cast<const char*>(std::memchr(bytes.constData(), '\n', size_t(got)));
    return lf ? middle + (lf - bytes.constData()) + 1 : -1;
}

}  // namespace

void TextRecords::scanMemory() {
    Scanner scanner(false);
    for (qint64 at = 0; at < size_; at += kChunk) {  // in pieces, as a file, for the same look at long values
        const auto* p = reinterpret_cast<const unsigned char*>(memory_.constData()) + at;
        if (!scanner.feed(p, std::min(kChunk, size_ - at), at, marks_))
            tooLong(scanner.tooLong(), lineInMemory(memory_, scanner.tooLong().at));
    }
    if (scanner.quoteLeftOpen()) {
        const qint64 character = QString::fromUtf8(memory_.constData(), qsizetype(scanner.quoteAt())).size();
        throw SourceError(SourceError::Reason::Damaged,
                          QStringLiteral("閉じられていない引用符があります (%1 文字目)").arg(character + 1));
    }
    records_ = scanner.records();
}

void TextRecords::scan(int fd, const std::function<void()>& between) {
    if (fd < 0) {
        scanMemory();
    } else {
        Scanner scanner(true);
        Utf8Check utf8;
        // A large file is scanned in two halves at once, the second from a line's start on. Only when the
        // first half ends inside a quoted value is the second scanned again after it, in order.
        const qint64 split = size_ >= kScanApart ? secondHalf(fd, size_) : -1;
        Scanner nextScanner(true);
        Utf8Check nextUtf8;
        std::vector<Mark> nextMarks;
        std::exception_ptr nextError;
        qint64 end = 0;
        // The first half reads up to the piece the second begins in; the second reads that piece whole (its
        // sum) and hands back its bytes before the split for the first to scan.
        const qint64 middle = split / kChunk * kChunk;
        QByteArray lead;
        std::thread second;
        if (split > 0) {
            try {
                second = std::thread([&] {
                    try {
                        QByteArray chunk;
                        end = scanPieces(fd, split, -1, chunk, nextScanner, nextUtf8, nextMarks, sums_, Sums::Note, &lead);
                    } catch (...) {
                        nextError = std::current_exception();
                    }
                });
            } catch (const std::system_error&) {  // no thread to be had: one pass after all
            }
        }
        if (second.joinable()) {
            try {
                scanPieces(fd, 0, middle, buffer_, scanner, utf8, marks_, sums_, Sums::Note, nullptr, between);
            } catch (...) {
                second.join();
                throw;
            }
            second.join();
            refuseTooLong(fd, scanner);
            if (nextError) std::rethrow_exception(nextError);
            if (!feedScan(lead.constData(), lead.size(), middle, scanner, utf8, marks_)) refuseTooLong(fd, scanner);
            if (scanner.atLineStart()) {
                // The second half's long value counts only now: from a quoted value's middle, it was scanned
                // as the wrong text.
                refuseTooLong(fd, nextScanner);
                scanner.append(nextScanner, marks_, nextMarks);
                utf8.append(nextUtf8);
                size_ = end;
            } else {
                size_ = scanPieces(fd, split, -1, buffer_, scanner, utf8, marks_, sums_, Sums::Check, nullptr, between);
            }
        } else {
            size_ = scanPieces(fd, 0, -1, buffer_, scanner, utf8, marks_, sums_, Sums::Note, nullptr, between);  // what there was to read
        }
        refuseTooLong(fd, scanner);
        if (utf8.isUtf8Text() || scanner.endsInsideAPair()) notCp932();
        if (scanner.quoteLeftOpen())
            throw SourceError(SourceError::Reason::Damaged,
                              QStringLiteral("閉じられていない引用符があります (%1 文字目)").arg(scanner.quoteChar() + 1));
        records_ = scanner.records();
        buffer_.resize(0);  // the walk's buffer read the pieces: its pages are the process's already
        bufferStart_ = 0;
    }
    if (records_ == 0) return;
    parse(marks_[0].offset, kMostFields + 1);
    if (qsizetype(fields_.size()) > kMostFields)
        tooManyNames(fd < 0 ? lineInMemory(memory_, marks_[0].offset) : lineInFile(fd, marks_[0].offset));
    names_.reserve(qsizetype(fields_.size()));
    for (const Field& f : fields_) decode(f, names_.emplace_back());
}

inline const char* TextRecords::window(qint64 offset, qint64 want, qint64* available) const {
    // Most calls ask for bytes of the record just parsed, in the buffer: no call for them.
    if (offset >= bufferStart_ && offset + want <= bufferStart_ + buffer_.size()) {
        *available = bufferStart_ + buffer_.size() - offset;
        return buffer_.constData() + (offset - bufferStart_);
    }
    return refill(offset, want, available);
}

const char* TextRecords::refill(qint64 offset, qint64 want, qint64* available) const {
    want = std::min(want, size_ - offset);
    if (path_.isEmpty()) {
        *available = size_ - offset;
        return memory_.constData() + offset;
    }
    if (offset >= bufferStart_ && offset + want <= bufferStart_ + buffer_.size()) {
        *available = bufferStart_ + buffer_.size() - offset;
        return buffer_.constData() + (offset - bufferStart_);
    }
    if (offset >= size_) {
        *available = 0;
        return buffer_.constData();
    }
    // Whole pieces, as the scan read them, so that each is checked against the scan's sum of it. The bytes from
    // offset on that the buffer holds (checked when they were read: the start of a record that runs on into
    // the next piece) are kept, and the pieces after them read: a walk reads each piece once. The buffer thus
    // always ends where a piece does (or the text).
    const qint64 held = bufferStart_ + buffer_.size();
    qint64 from = offset / kChunk * kChunk, kept = 0;
    if (offset >= bufferStart_ && offset < held) {
        from = offset;
        kept = held - offset;
        if (offset > bufferStart_) std::memmove(buffer_.data(), buffer_.constData() + (offset - bufferStart_), size_t(kept));
    }
    const qint64 to = std::min(size_, std::max((offset + want + kChunk - 1) / kChunk * kChunk, from + kept + kChunk));
    buffer_.resize(qsizetype(to - from));
    bufferStart_ = from;
    if (change_ == Change::None) {
        const int fd = fd_ >= 0 ? fd_ : ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // Read only while the file is as the scan left it, before the read and after, and only bytes the scan
        // read: those of a file changed in place would mix two texts.
        if (fd < 0) {
            note(Change::Replaced);
        } else if (compareWith(fd) == Change::None) {
            const qint64 length = to - from - kept;
            qint64 got = 0;
            try {
                got = readAt(fd, buffer_.data() + kept, length, from + kept);
            } catch (const SourceError&) {
                note(Change::Unreadable);
            }
            if (change_ == Change::None && got < length) note(Change::Size);
            for (qint64 at = from + kept; change_ == Change::None && at < to; at += kChunk) {
                const qint64 n = std::min(kChunk, to - at);
                if (bytesSum(buffer_.constData() + (at - from), n) != sums_[size_t(at / kChunk)].value) note(Change::Written);
            }
            if (change_ == Change::None) compareWith(fd);
        }
        if (fd >= 0 && fd != fd_) ::close(fd);
    }
    if (change_ != Change::None) {  // the text ends here
        buffer_.resize(0);
        bufferStart_ = offset;
        size_ = offset;
        *available = 0;
        return buffer_.constData();
    }
    *available = to - offset;
    return buffer_.constData() + (offset - from);
}

qint64 TextRecords::parse(qint64 offset, qsizetype keep) const {
    qint64 want = 4096;
    while (true) {
        fields_.clear();
        parts_.clear();
        qint64 n = 0;
        const char* p = offset < size_ ? window(offset, want, &n) : nullptr;
        const bool complete = offset + n >= size_;
        // Values past the kept fields are passed over: nothing is stored for them.
        const auto addPart = [&](qint64 start, qint64 length) {
            if (qsizetype(fields_.size()) < keep) parts_.push_back({offset + start, length});
        };
        // The record must end inside the window, or the window grows and the record is read again.
        qint64 i = 0;
        bool whole = true;
        while (i < n && isLineEnd(p[i])) ++i;
        if (i >= n && complete) return offset + n;
        while (whole) {
            if (i >= n && !complete) {
                whole = false;
                break;
            }
            const auto firstPart = quint32(parts_.size());
            if (i < n && p[i] == '"') {
                ++i;
                qint64 start = i;
                while (true) {
                    const auto* q = static_cast<const char*>(std::memchr(p + i, '"', size_t(n - i)));
                    if (!q) {  // open to the end: taken to the end (the scan refuses such a file)
                        if (!complete) whole = false;
                        addPart(start, n - start);
                        i = n;
                        break;
                    }
                    const qint64 at = q - p;
                    if (at + 1 >= n && !complete) {
                        whole = false;
                        break;
                    }
                    if (at + 1 < n && p[at + 1] == '"') {  // "" stands for one quote
                        addPart(start, at + 1 - start);
                        i = at + 2;
                        start = i;
                        continue;
                    }
                    addPart(start, at - start);
                    i = at + 1;
                    break;
                }
                if (!whole) break;
                // Anything between the closing quote and the next comma belongs to the value as written.
                const qint64 rest = i;
                i = valueEnd(p, i, n);
                if (i > rest) addPart(rest, i - rest);
            } else {
                const qint64 start = i;
                i = valueEnd(p, i, n);
                if (i > start) addPart(start, i - start);
            }
            if (i >= n && !complete) {
                whole = false;
                break;
            }
            if (qsizetype(fields_.size()) < keep) fields_.push_back({firstPart, quint32(parts_.size())});
            if (i < n && p[i] == ',') {
                ++i;
                continue;
            }
            if (i < n) ++i;  // the line end; an LF after a CR is skipped as a blank line
            return offset + i;
        }
        want = std::max<qint64>(n * 2, 4096);
    }
}

void TextRecords::decode(const Field& f, QString& out) const {
    qint64 length = 0;
    for (quint32 k = f.firstPart; k < f.endPart; ++k) length += parts_[k].length;
    if (length == 0) {
        out = QString();  // Null, as before
        return;
    }
    if (encoding_ == Encoding::Cp932) {
        // A part at a time: a part ends before or just after a quote, so no character of text still as
        // scanned spans two. -1 when the bytes changed since the scan.
        const auto decodeParts = [&](char16_t* o) {
            qsizetype written = 0;
            for (quint32 k = f.firstPart; k < f.endPart; ++k) {
                qint64 available = 0;
                const char* p = window(parts_[k].start, parts_[k].length, &available);
                const qsizetype w = text::decodeCp932To(p, qsizetype(std::min(available, parts_[k].length)), o + written);
                if (w < 0) return qsizetype(-1);
                written += w;
            }
            return written;
        };
        // The caller's string is written over when it is its own and its room fits the value: the same
        // field of the next record, mostly, so most values cost no allocation. Not when its room is more
        // than twice the value's, since a copy kept of it (a record held back) keeps all that room; a new
        // string is made at the value's size then.
        const auto fits = [&out](qsizetype units) {
            return out.isDetached() && out.capacity() >= units && out.capacity() <= 2 * units + 16;
        };
        constexpr qint64 kShort = 512;  // bytes: a short value, most of them, is decoded on the stack first
        if (length <= kShort) {
            char16_t units[kShort];
            const qsizetype written = decodeParts(units);
            if (written >= 0) {
                if (fits(written)) {
                    out.resize(written);
                    std::copy_n(units, written, reinterpret_cast<char16_t*>(out.data()));
                } else {
                    out = QString(reinterpret_cast<const QChar*>(units), written);
                }
                return;
            }
        } else {
            if (!fits(qsizetype(length))) out = QString(qsizetype(length), Qt::Uninitialized);
            else out.resize(qsizetype(length));
            const qsizetype written = decodeParts(reinterpret_cast<char16_t*>(out.data()));
            if (written >= 0) {
                out.truncate(written);
                if (out.capacity() > 2 * written + 16) out.squeeze();  // kanji: half the bytes' room was used
                return;
            }
        }
    }
    // The parts lie in the window the record was parsed from.
    QByteArray joined;
    for (quint32 k = f.firstPart; k < f.endPart; ++k) {
        qint64 available = 0;
        const char* p = window(parts_[k].start, parts_[k].length, &available);
        joined.append(p, qsizetype(std::min(available, parts_[k].length)));
    }
    out = encoding_ == Encoding::Utf8 ? QString::fromUtf8(joined) : text::fromCp932(joined);  // changed: replacements
}

int TextRecords::heldFields(qint64 record) const {
    if (record < 0 || record >= count()) return 0;
    reach(record);
    return int(std::min<qsizetype>(qsizetype(fields_.size()), names_.size()));
}

void TextRecords::readText(qint64 record, int field, QString& into) const {
    if (record < 0 || record >= count() || field < 0 || field >= names_.size()) {
        into = QString();
        return;
    }
    reach(record);
    if (size_t(field) >= fields_.size()) {  // a short line
        into = QString();
        return;
    }
    decode(fields_[size_t(field)], into);
}

void TextRecords::reach(qint64 record) const {
    if (record != current_) {
        qint64 offset = 0;
        if (current_ >= 0 && record == current_ + 1) {
            offset = next_;
        } else {
            const qint64 all = record + 1;  // the names are record 0 of the text
            const auto mark = std::prev(std::upper_bound(marks_.begin(), marks_.end(), all,
                                                         [](qint64 r, const Mark& m) { return r < m.record; }));
            qint64 from = mark->record;
            offset = mark->offset;
            if (current_ >= 0 && record > current_ && current_ + 2 > from) {  // a step forward past the mark: read on
                from = current_ + 2;
                offset = next_;
            }
            for (qint64 r = from; r < all; ++r) offset = parse(offset, 0);
        }
        current_ = -1;  // until parsed
        next_ = parse(offset, names_.size());
        current_ = record;
    }
}

QVariant TextRecords::value(qint64 record, int field) const {
    QString s;
    readText(record, field, s);
    // The variant is made where the caller keeps it (one return of one variable) and the string moved
    // into it: no reference counted up and down, and no copy of a variant just written.
    QVariant v = s.isEmpty() ? QVariant() : QVariant(QMetaType::fromType<QString>());
    if (!s.isEmpty()) *static_cast<QString*>(v.data()) = std::move(s);  // data() also marks it not Null
    return v;
}

}  // namespace sources
