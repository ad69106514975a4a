#include "platform/fax/FolderFaxProgram.h"

#include "platform/files/RegularFile.h"
#include "platform/files/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace fax {
namespace {

const QString kCounter = u".lumaro-fax-counter"_s;
constexpr qint64 kLastNumber = std::numeric_limits<int>::max();
// What is read of a file in the folder: others write there, and a file may be anything, of any size. The
// counter, a result's code and a sidecar's request and fax lines all lie well within it.
constexpr qsizetype kReadBytes = 4096;

// The whole lines within the first kReadBytes of a file in the folder (never through a link, never
// waiting on a FIFO); none when no regular file is there, fault saying why.
std::optional<QList<QByteArray>> headLines(const QString& path, files::OpenFault* fault = nullptr) {
    const std::optional<QByteArray> head = files::readRegularFile(path, kReadBytes, files::Links::Refuse, fault);
    if (!head) return std::nullopt;
    QList<QByteArray> lines = head->split('\n');
    // A line cut off at the bound is not the line the file holds.
    if (head->size() == kReadBytes) lines.removeLast();
    return lines;
}

// The name without the blank the send log writes after it: the sidecar has the honorific on a line of its own.
QString withoutTrailingBlanks(const QString& name) {
    qsizetype end = name.size();
    while (end > 0 && name.at(end - 1).isSpace()) --end;
    return name.left(end);
}

// Writes the bytes under a temporary name in the same folder and renames the file into place once every byte
// is on disk: a full disk leaves the old file (the counter) as it was and no new one. Returns the file's stamp
// as written, taken before the rename: the folder's sender may take the file at once. A folder that cannot
// take it (full, failing, read-only) would not take the next request's either.
qint64 writeInPlace(const QString& path, const QByteArray& bytes) {
    QString problem;
    qint64 stamp = 0;
    if (!files::replaceWhole(path, bytes, files::Replaced::AsBefore, &problem, &stamp))
        throw Error(Error::Kind::CannotStore, u"%1: %2"_s.arg(path, problem));
    return stamp;
}

// When the file at path (never through a link) was last written, in nanoseconds as the folder's file system
// stamps it; none when nothing is there.
std::optional<qint64> stampOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The number a fax-<n>.* or fax-<n>-<tag>.* name carries: kLastNumber + 1 for one beyond any request
// number; none for another name.
std::optional<qint64> numberInName(const QString& name) {
    static const QRegularExpression pattern(uR"(^fax-(\d+)[.-])"_s);
    const QRegularExpressionMatch m = pattern.match(name);
    if (!m.hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 n = m.captured(1).toLongLong(&ok);
    return ok && n <= kLastNumber ? n : kLastNumber + 1;
}

}  // namespace

FolderFaxProgram::FolderFaxProgram(FolderFaxSettings settings) : settings_(std::move(settings)) {
    reportTimer_.setSingleShot(false);
    connect(&reportTimer_, &QTimer::timeout, this, &FolderFaxProgram::report);
}

FolderFaxProgram::~FolderFaxProgram() { close(); }

QString FolderFaxProgram::jobName(int requestNo, const QString& tag) {
    QString own;
    for (const QChar c : tag)
        if (c.isDigit() || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) own += c;
    own.truncate(64);
    return own.isEmpty() ? u"fax-%1"_s.arg(requestNo) : u"fax-%1-%2"_s.arg(requestNo).arg(own);
}
QString FolderFaxProgram::pdfName(const QString& job) { return job + u".pdf"_s; }
QString FolderFaxProgram::sidecarName(const QString& job) { return job + u".txt"_s; }

void FolderFaxProgram::open() {
    closed_ = false;
    takenBack_.clear();
    const QFileInfo folder(settings_.folder);
    if (settings_.folder.isEmpty() || !folder.isDir() || !folder.isWritable())
        throw Error(Error::Kind::Connection, u"FAXフォルダー %1 に書き込めません"_s.arg(settings_.folder));
    // A counter that cannot give a new number refuses the run before anything is asked or sent.
    highest_ = std::max(lastCounted(), highestInFolder());
    if (highest_ >= kLastNumber) throw Error(Error::Kind::Connection, atEnd());
}

QString FolderFaxProgram::atEnd() const {
    return u"FAXフォルダーの番号が上限（%1）に達しました（%2）"_s.arg(kLastNumber).arg(QDir(settings_.folder).filePath(kCounter));
}

// The counter's number; 0 when there is no counter (the folder's files then say where numbers are).
qint64 FolderFaxProgram::lastCounted() const {
    const QString counter = QDir(settings_.folder).filePath(kCounter);
    files::OpenFault fault = files::OpenFault::None;
    const std::optional<QList<QByteArray>> lines = headLines(counter, &fault);
    if (!lines && fault == files::OpenFault::Missing) return 0;
    // Counting again from 1 would reuse numbers whose jobs and outcomes may still lie in the folder.
    if (!lines)
        throw Error(Error::Kind::Connection, u"FAXフォルダーの番号を取れません（%1 を読めません）"_s.arg(counter));
    static const QRegularExpression digits(uR"(^\d{1,10}$)"_s);
    const QString text = QString::fromLatin1(lines->value(0)).trimmed();
    const qint64 last = digits.match(text).hasMatch() ? text.toLongLong() : -1;
    if (last < 0 || last > kLastNumber)
        throw Error(Error::Kind::Connection,
                    u"FAXフォルダーの番号を取れません（%1 が %2 以下の番号ではありません）"_s.arg(counter).arg(kLastNumber));
    return last;
}

// The highest number of any fax-<n>.* in the folder (others may have left or put files there).
qint64 FolderFaxProgram::highestInFolder() const {
    qint64 highest = 0;
    const QStringList names =
        QDir(settings_.folder).entryList({u"fax-*"_s}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) highest = std::max(highest, numberInName(name).value_or(0));
    return highest;
}

// The folder's counter, raised under its lock: above every number it or the folder's files have seen.
int FolderFaxProgram::nextNumber() {
    const QDir folder(settings_.folder);
    const QString lockPath = folder.filePath(kCounter + u".lock"_s);
    QLockFile lock(lockPath);
    if (!lock.tryLock(10000)) {
        // A lock that cannot even be made (a full disk, a read-only folder) is a folder that takes nothing.
        if (lock.error() != QLockFile::LockFailedError)
            throw Error(Error::Kind::CannotStore, u"%1: %2"_s.arg(lockPath, files::whyNotWritten(lockPath, 128)));
        throw Error(Error::Kind::Connection, u"FAXフォルダーの番号を取れません（%1）"_s.arg(folder.path()));
    }
    const qint64 counted = lastCounted();
    // Without a counter the folder is read again: another program may have numbered since the run opened.
    highest_ = std::max({highest_, counted, counted == 0 ? highestInFolder() : 0});
    if (highest_ >= kLastNumber) throw Error(Error::Kind::Connection, atEnd());
    const int number = static_cast<int>(highest_ + 1);
    writeInPlace(folder.filePath(kCounter), QByteArray::number(number) + '\n');
    highest_ = number;
    return number;
}

int FolderFaxProgram::request(const Recipient& recipient) {
    if (closed_) throw Error(Error::Kind::Connection, u"FAXフォルダーは閉じられています"_s);
    const int number = nextNumber();
    requests_.insert(number, recipient);
    names_.insert(number, jobName(number, recipient.tag));
    return number;
}

QByteArray FolderFaxProgram::sidecar(int requestNo, const QString& job, const Recipient& r) const {
    const QList<std::pair<QString, QString>> lines{
        {u"request"_s, QString::number(requestNo)}, {u"fax"_s, r.faxNumber},
        {u"name"_s, withoutTrailingBlanks(r.name)},                       {u"honorific"_s, r.honorific},
        {u"company"_s, r.office},                  {u"section"_s, r.section},
        {u"title"_s, r.title},                     {u"phone"_s, r.phone},
        {u"mail"_s, r.pcMail},                     {u"sender_phone"_s, sender_.phone},
        {u"sender_name"_s, sender_.name},          {u"sender_company"_s, sender_.office},
        {u"sender_section"_s, sender_.section},    {u"sender_address1"_s, sender_.address1},
        {u"sender_address2"_s, sender_.address2},  {u"sender_fax"_s, sender_.faxNumber},
        {u"sender_mobile"_s, sender_.mobile},      {u"sender_mail"_s, sender_.mail},
        {u"document"_s, pdfName(job)}};
    QString text;
    for (const auto& [key, value] : lines) text += key + u'=' + oneLine(value) + u'\n';
    return text.toUtf8();
}

void FolderFaxProgram::deliver(int requestNo, const QString& pdfPath) {
    if (closed_) throw Error(Error::Kind::Connection, u"FAXフォルダーは閉じられています"_s);
    const auto it = requests_.constFind(requestNo);
    if (it == requests_.constEnd()) throw Error(Error::Kind::Refused, u"依頼 %1 はありません"_s.arg(requestNo));
    QFile pdf(pdfPath);
    if (!pdf.open(QIODevice::ReadOnly)) throw Error(Error::Kind::Refused, u"%1: %2"_s.arg(pdfPath, pdf.errorString()));
    const QDir folder(settings_.folder);
    const QString job = names_.value(requestNo);
    // The document first: a reader that waits for the sidecar finds the document complete.
    const qint64 letter = writeInPlace(folder.filePath(pdfName(job)), pdf.readAll());
    qint64 side = 0;
    try {
        side = writeInPlace(folder.filePath(sidecarName(job)), sidecar(requestNo, job, *it));
    } catch (const Error&) {
        QFile::remove(folder.filePath(pdfName(job)));
        throw;
    }
    requests_.remove(requestNo);
    outstanding_.push_back(requestNo);
    marks_.insert(requestNo, std::min(letter, side));
    if (!reportTimer_.isActive()) reportTimer_.start(settings_.waitForResults ? settings_.pollIntervalMs : 0);
}

// A file under the request's own name (its number and tag) is its outcome, whatever its stamp says: a sender
// whose clock lags, or that moves the file in with its time kept, stamps it earlier than the letter.
std::optional<QString> FolderFaxProgram::writtenOutcome(const QString& job) const {
    const QDir folder(settings_.folder);
    if (stampOf(folder.filePath(job + u".done"_s))) return QString();
    const QString failed = folder.filePath(job + u".failed"_s);
    if (!stampOf(failed)) return std::nullopt;
    files::OpenFault fault = files::OpenFault::None;
    const std::optional<QList<QByteArray>> lines = headLines(failed, &fault);
    if (!lines && fault == files::OpenFault::Missing) return std::nullopt;
    // Something there that cannot be read (a link, a FIFO) still says the fax failed: its code is unknown.
    static const QRegularExpression code(uR"(^\s*(\d{1,8})\b)"_s);
    const QString written = lines ? code.match(QString::fromUtf8(lines->value(0))).captured(1) : QString();
    return written.isEmpty() || written == u"0"_s ? u"99"_s : written;
}

// Handed over is sent, unless the sender of the folder writes its own outcome.
void FolderFaxProgram::report() {
    std::vector<std::pair<int, QString>> finished;  // number, "" for done or the failure's code
    for (const int n : outstanding_) {
        if (!settings_.waitForResults) {
            finished.emplace_back(n, QString());
        } else if (const std::optional<QString> code = writtenOutcome(names_.value(n))) {
            finished.emplace_back(n, *code);
        }
    }
    for (const auto& [n, code] : finished) {
        outstanding_.erase(std::find(outstanding_.begin(), outstanding_.end(), n));
        Q_EMIT result(resultText(n, code.isEmpty(), code.isEmpty() ? u"0"_s : code));
        if (closed_) return;
    }
    if (outstanding_.empty()) reportTimer_.stop();
}

// "<stamp>/<job's name>": the name tells a later lookUp which files are the request's.
QString FolderFaxProgram::handOverMark(int requestNo) const {
    const auto it = marks_.constFind(requestNo);
    return it == marks_.constEnd() ? QString() : QString::number(*it) + u'/' + names_.value(requestNo);
}

// A mark of an earlier version holds the stamp alone: its request's files bear the number alone.
void FolderFaxProgram::recallHandOver(int requestNo, const QString& mark) {
    bool ok = false;
    const qsizetype slash = mark.indexOf(u'/');
    const qint64 stamp = mark.left(slash).toLongLong(&ok);
    if (!ok || stamp <= 0) return;
    recalled_.insert(requestNo, slash < 0 ? jobName(requestNo, QString()) : jobName(requestNo, mark.mid(slash + 1).section(u'-', 2)));
}

RequestState FolderFaxProgram::lookUp(int requestNo, const QString& faxNumber, const QString& tag) {
    if (closed_) throw Error(Error::Kind::Connection, u"FAXフォルダーは閉じられています"_s);
    const QDir folder(settings_.folder);
    // Only the files under the request's own name say anything of it: a number alone may be another job's
    // (a folder set up afresh, a counter set back, another share connected in its place).
    const QString job = recalled_.value(requestNo, jobName(requestNo, tag));
    if (const std::optional<QString> code = writtenOutcome(job))
        return RequestState{RequestState::Kind::Finished, code->isEmpty(), code->isEmpty() ? u"0"_s : *code};
    files::OpenFault fault = files::OpenFault::None;
    const std::optional<QList<QByteArray>> lines = headLines(folder.filePath(sidecarName(job)), &fault);
    if (!lines && fault == files::OpenFault::Missing) {
        if (recalled_.contains(requestNo)) {
            // Handed over whole, and the sender has taken it: its outcome may still come.
            if (settings_.waitForResults) return RequestState{RequestState::Kind::Untraced, false, QString()};
            return RequestState{RequestState::Kind::Finished, true, u"0"_s};
        }
        // A run killed before the sidecar was in place left a letter that no job names, or either file half
        // written under its temporary name: nothing was handed over, and it goes, as the request is sent again.
        if (removeUnfinished(job)) return {};
        // Nothing left, and whether it was ever handed over is not known (the run ended before keeping its
        // mark): the sender may have taken it whole.
        return RequestState{RequestState::Kind::Vanished, false, QString()};
    }
    // A sidecar under its name that cannot be read, or that names another recipient (put there by hand, or
    // under a number alone by an earlier version): it says nothing of the request. One handed over may
    // still go: it is not sent again unasked.
    if (!lines || !lines->contains((u"fax="_s + oneLine(faxNumber)).toUtf8()))
        return recalled_.contains(requestNo) ? RequestState{RequestState::Kind::Vanished, false, QString()} : RequestState{};
    if (settings_.waitForResults) return RequestState{RequestState::Kind::Held, false, QString()};
    return RequestState{RequestState::Kind::Finished, true, u"0"_s};
}

// Removes what a writer of the job stopped before its sidecar was in place left: the letter, and either file
// half written. True when anything was there.
bool FolderFaxProgram::removeUnfinished(const QString& job) const {
    const QDir folder(settings_.folder);
    const QString letter = folder.filePath(pdfName(job));
    bool found = QFile::remove(letter);
    for (const QString& half : files::unfinishedWrites(letter) + files::unfinishedWrites(folder.filePath(sidecarName(job))))
        found = QFile::remove(half) || found;
    return found;
}

// Jobs whose outcome has not come are called off where they still lie in the folder (sidecar first, so
// that a reader never takes the document alone); the rest were handed over and stay, and so does one whose
// outcome the sender has just written: the letter it left is sent, and a retry finds its outcome.
void FolderFaxProgram::close() {
    if (closed_) return;
    closed_ = true;
    reportTimer_.stop();
    const QDir folder(settings_.folder);
    for (const int n : outstanding_) {
        const QString job = names_.value(n);
        if (writtenOutcome(job) || !QFile::remove(folder.filePath(sidecarName(job)))) continue;
        QFile::remove(folder.filePath(pdfName(job)));
        takenBack_.push_back(n);
    }
    requests_.clear();
    outstanding_.clear();
    marks_.clear();
    names_.clear();
}

}  // namespace fax
