#include "lm_dispatch/FaxRun.h"

#include "addressbook/DebugLog.h"
#include "addressbook/basCommon.h"
#include "addressbook/basSqlAccount.h"
#include "addressbook/basSqlAddress.h"
#include "addressbook/basSqlContent.h"
#include "addressbook/basSqlField.h"
#include "addressbook/basSqlSendbox.h"
#include "addressbook/basSqlSendlog.h"
#include "lm_dispatch/FaxLines.h"
#include "lm_dispatch/FaxRequestTag.h"
#include "lm_dispatch/HtmlWorkFile.h"
#include "lm_dispatch/JobClaim.h"
#include "lm_dispatch/ServedWork.h"
#include "lm_merge/lm_merge.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/document/Office.h"
#include "platform/fax/FaxProgram.h"
#include "platform/fax/FaxSettings.h"
#include "platform/files/ProcessFolders.h"
#include "platform/files/RegularFile.h"
#include "platform/files/WholeFile.h"
#include "platform/forms/Application.h"
#include "platform/forms/ProgramFolder.h"
#include "platform/print/HtmlPages.h"
#include "platform/print/PdfOutput.h"
#include "platform/print/PrintDocument.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

const QString kStart = u"ＦＡＸ送信を開始します"_s;
const QString kWaiting = u"FAXの送信を行っています..."_s;
const QString kCannotOpen = u"FAXの送信先に接続できませんでした"_s;
const QString kLost = u"FAXの送信先との接続が切れたため、送信を中止しました"_s;
const QString kRefused = u"FAXの送信が受け付けられませんでした"_s;
// Nothing of the fax that could not be stored is with the line: the retry sends it and the rest unasked.
const QString kNotStored = u"FAXの送信先に書き込めないため、送信を中止しました"_s;
const QString kDocumentNotStored = u"FAXの文書を書き込めないため、送信を中止しました"_s;
const QString kNotStoredLeft = u"まだ送っていない %1 件は、書き込めるようにしてから再送すると送信します。"_s;
const QString kNoDocument = u"FAXの文書を作れませんでした"_s;
const QString kNoWord = u"Word文書を扱うワードプロセッサーを起動できませんでした"_s;
const QString kUnfitDocument = u"Word文書を読み込めないため、送信しませんでした。\n"_s;
const QString kOtherLine =
    u"FAXの設定にない送信先に依頼したFAXは、その送信先がまだ送っている場合があるため再送しません"
    u"（FAXの設定をその送信先に戻して再送すると、結果を確かめます）:"_s;
const QString kLineUnknown =
    u"%1 件のFAXは、依頼した送信先の記録が見つからないため再送していません"
    u"（その送信先がまだ送っている場合があります）"_s;
const QString kNotOurs =
    u"%1 件のFAXは、FAXサーバーの同じ番号のジョブが別の依頼のもの（FAXサーバーを設定し直した場合など）のため、"
    u"結果を記録せず再送もしていません（サーバーがそのジョブを消した後の再送で送信します）"_s;
const QString kSendUnknownAgain = u"同じFAXが二度届くことがありますが、もう一度送信しますか？"_s;
const QString kNoOutcome =
    u"%1 件のFAXは、送信先に渡したあと送信結果が届いていないため再送していません"
    u"（送信先がまだ送っている場合があります）"_s;
const QString kVanished =
    u"%1 件のFAXは、送信先に渡したかどうかの記録がなく、送信先にも残っていないため再送していません"
    u"（送信先が受け取って送っている場合があります）"_s;
const QString kFromRecord =
    u"%1 件のFAXは、このデータベースのファイルに届いていなかった送信結果を、FAXの送信記録から反映しました"_s;
const QString kLineNotRecorded = u"FAXの送信先を記録できないため、送信を中止しました"_s;
const QString kRecordUnreadable = u"FAXの送信記録を読めないため、送信を中止しました"_s;
// A record larger than any run reads (an earlier version let it grow so): set aside, it stops nothing, and
// what it knew is asked about rather than sent again unasked.
const QString kRecordTooLarge =
    u"FAXを送るには、このファイルを別の名前に変えるか、別のフォルダーへ移してください（Lumaroを終了する必要はありません）。"
    u"移したあとの再送では、送信結果を待っていたFAXを送り直すかどうかを尋ねます。"_s;
const QString kRecordNotTidied = u"FAXの送信記録を整理できませんでした（記録は元のまま残っています）"_s;
const QString kTimedOut = u"FAXの送信結果が %1 分間届かないため、待つのをやめました。"_s;
const QString kTimedOutWaiting =
    u"結果の届いていない %1 件は送信先に渡してあり、まだ送っている場合があるため、結果を確かめるまで再送しません"
    u"（再送すると、送信先に結果を確かめます）。"_s;
const QString kTimedOutTakenBack = u"送信先から取り下げた %1 件は、"_s;
const QString kStoppedTakenBack = u"中止したため、送信先から取り下げた %1 件は、"_s;
const QString kStoppedCalledOff =
    u"中止したため、FAXサーバーで取り消した %1 件は、再送するとサーバーに結果を確かめ、送られていなければ送り直します。"_s;
// A folder's sender that sends a letter where it lies may have it in hand when it is taken back: until its
// outcome comes, a retry asks rather than send it again.
const QString kTakenBackMayGo =
    u"送信先が送っている最中だった場合はそのまま送られます。再送では、その送信結果が届いていれば記録し、"
    u"届いていなければ送り直すかどうかを尋ねます。"_s;
const QString kTakenBackNoOutcome =
    u"%1 件のFAXは、送信先が送っている最中に取り下げた場合があり、その送信結果が届いていないため再送していません"
    u"（送信先がそのまま送っている場合があります）"_s;
const QString kOtherFile =
    u"%1 件のFAXは、このデータベースと同じ内容の別のファイル（コピーなど）から送信を依頼した記録があるため再送していません"
    u"（そのファイルから送られている場合があります）"_s;
const QString kTimedOutCalledOff =
    u"FAXサーバーで取り消した %1 件は、再送するとサーバーに結果を確かめ、送られていなければ送り直します。"_s;
// A stop lets a wait on the fax program end by itself this long before it is cut off.
constexpr qint64 kStopGraceMs = 500;
// Pages of the HTML form within a browser's usual print margins (3/4 inch).
constexpr double kHtmlMargin = 1080;

}  // namespace

// Which detail codes call for the follow-up call.
bool IsCantExecuteCode(const QString& detailCode) {
    static const QSet<QString> codes{u"3"_s,  u"5"_s,  u"6"_s,  u"7"_s,  u"20"_s, u"21"_s, u"24"_s,
                                     u"25"_s, u"26"_s, u"30"_s, u"32"_s, u"34"_s, u"36"_s, u"37"_s,
                                     u"38"_s, u"39"_s, u"60"_s, u"61"_s, u"62"_s};
    return codes.contains(detailCode);
}

struct FaxRun::Row {
    int addressNo = 0;
    QString toName;
    QString toAddress;
};

struct FaxRun::Job {
    int contentNo = 0;
    int accountNo = 0;
    QString useContent;
    QString contentText;  // the text, the HTML or the Word document's path, as useContent says
    std::vector<Row> rows;
    fax::Sender sender;
    QHash<QString, bool> fields;  // which recipient fields the book has
    QSet<int> finished;           // request numbers whose outcome is recorded
    std::unique_ptr<QTemporaryDir> documents;
};

FaxRun::FaxRun(db::Connection& book, db::Connection& base, int sendboxNo, fax::FaxProgram& program,
               Callbacks callbacks)
    : book_(book),
      base_(base),
      sendboxNo_(sendboxNo),
      program_(program),
      callbacks_(std::move(callbacks)),
      job_(std::make_unique<Job>()) {}

FaxRun::~FaxRun() = default;

int FaxRun::rowCount() const { return static_cast<int>(job_->rows.size()); }
QString FaxRun::useContent() const { return job_->useContent; }

void FaxRun::serve(int maxMs) {
    if (callbacks_.serve) callbacks_.serve(maxMs);
}
void FaxRun::show(const QString& text) {
    if (callbacks_.status) callbacks_.status(text);
}
void FaxRun::tell(const QString& text) {
    if (callbacks_.message) callbacks_.message(text);
}

// Every step that fails leaves its values empty.
void FaxRun::load() {
    Job& s = *job_;
    s = Job();
    if (!book_.isOpen()) return;
    auto text = [](const db::Recordset& rows, const QString& column) { return basCommon::GetFieldText(rows, column); };
    try {
        db::Recordset job;
        if (basSqlSendbox::OpenSendbox(book_, job, sendboxNo_) && !job.eof()) {
            s.contentNo = text(job, u"CONTENT_NO"_s).toInt();
            s.accountNo = text(job, u"ACCOUNT_NO"_s).toInt();
            s.useContent = text(job, u"USE_CONTENT"_s);
        }
    } catch (const std::exception&) {
    }
    try {
        db::Recordset content;
        static const QHash<QString, QString> columns{
            {u"0"_s, u"TEXT_CONTENT"_s}, {u"1"_s, u"HTML_CONTENT"_s}, {u"2"_s, u"DOC_FILENAME"_s}};
        if (basSqlContent::OpenContent(book_, content, s.contentNo) && !content.eof() &&
            columns.contains(s.useContent.trimmed()))
            s.contentText = text(content, columns.value(s.useContent.trimmed()));
    } catch (const std::exception&) {
    }
    readRows();
    try {
        db::Recordset a;
        if (basSqlAccount::OpenAccount(base_, a, s.accountNo) && !a.eof()) {
            fax::Sender& f = s.sender;
            f.phone = text(a, u"AREA_NUMBER"_s) + text(a, u"TEL_NUMBER"_s);
            f.name = text(a, u"SENDER"_s);
            f.office = text(a, u"OFFICE_NAME"_s);
            f.section = text(a, u"OFFICE_SECTION"_s);
            f.address1 = text(a, u"ADDRESS1"_s);
            f.address2 = text(a, u"ADDRESS2"_s);
            f.faxNumber = text(a, u"FAX_NUMBER"_s);
            f.mobile = text(a, u"HANDY"_s);
            f.mail = text(a, u"MAIL_ADDRESS"_s);
        }
    } catch (const std::exception&) {
    }
    for (const QString& id : {u"PCMAIL"_s, u"OFFICE"_s, u"BUSHO"_s, u"YAKUSHOKU"_s, u"PHONE"_s}) {
        try {
            s.fields.insert(id, basSqlField::FieldExists(book_, id));
        } catch (const std::exception&) {
            s.fields.insert(id, false);
        }
    }
}

// Read at once: no read stays open while results are written.
void FaxRun::readRows() {
    Job& s = *job_;
    s.rows.clear();
    try {
        db::Recordset rows;
        basSqlSendlog::OpenSendlogToSend(book_, rows, sendboxNo_);
        for (; !rows.eof(); rows.moveNext()) {
            const int addressNo = basCommon::GetFieldText(rows, u"ADDRESS_NO"_s).toInt();
            if (declined_.contains(addressNo)) continue;
            s.rows.push_back({addressNo, basCommon::GetFieldText(rows, u"TO_NAME"_s), basCommon::GetFieldText(rows, u"TO_ADDRESS"_s)});
        }
    } catch (const std::exception&) {
    }
}

// Requests of an earlier run that ended before their outcome came (killed, stopped, timed out) are the fax
// program's to finish: each is asked after before anything is sent, on the line that took it. A finished one
// is recorded with its outcome (and sent again only when its code says so); one still held stays unsent but
// out of the retry; only one the program does not know goes out again. A request another line took is
// left held, whatever this line would say of its number: that line may still send it. A request whose line
// is not known (its record is not in this program folder), or one handed over whose outcome has not come
// and that the program no longer sees, is held too, unless the user, asked, says to send it again. The
// record of the lines also knows requests whose number never reached the book's file (a book copied or
// moved without its journal) and what settled requests came to: a row is settled from it rather than sent
// twice. False (told) when the program cannot be asked.
bool FaxRun::settleEarlierRequests() {
    struct Earlier {
        faxlines::Request row;
        bool awaited = false;  // its request went out without an outcome recorded in the book
    };
    std::vector<Earlier> rows;
    QMap<QString, int> elsewhere;  // line → rows whose request it holds
    std::vector<int> unknown;      // rows whose request's line is not known
    std::vector<int> untraced;     // rows whose request the program no longer sees, its outcome not come
    std::vector<int> vanished;     // rows whose request left no trace, not known to have been handed over
    std::vector<int> mayHaveGone;  // rows whose letter was taken back while its sender may have had it in hand
    std::vector<int> otherFile;    // rows that hold no request, one of whose keys another file recorded
    int fromRecord = 0;            // rows settled from what the record of the lines kept
    int notOurs = 0;               // rows whose request's number the line gave another job
    try {
        lineKey_ = faxlines::JobOf(book_, sendboxNo_);
        QHash<int, std::size_t> at;  // address → index in rows
        auto add = [&](db::Recordset& rs, bool awaited) {
            for (; !rs.eof(); rs.moveNext()) {
                const int address = basCommon::GetFieldText(rs, u"ADDRESS_NO"_s).toInt();
                if (at.contains(address)) continue;
                at.insert(address, rows.size());
                rows.push_back({{address, basCommon::GetFieldText(rs, u"FAX_REQUESTNO"_s).toInt(),
                                 basCommon::GetFieldText(rs, u"TO_ADDRESS"_s)},
                                awaited});
            }
        };
        db::Recordset awaitedRows;
        basSqlSendlog::OpenSendlogFaxAwaited(book_, awaitedRows, sendboxNo_);
        add(awaitedRows, true);
        db::Recordset toSend;
        basSqlSendlog::OpenSendlogToSend(book_, toSend, sendboxNo_);
        add(toSend, false);
        QList<faxlines::Request> asked;
        for (const Earlier& e : rows) asked << e.row;
        QString unreadable;
        files::OpenFault fault = files::OpenFault::None;
        const std::optional<QHash<int, faxlines::RowRecord>> recordsRead =
            rows.empty() ? QHash<int, faxlines::RowRecord>() : faxlines::RecordsOf(lineKey_, asked, &unreadable, &fault);
        if (!recordsRead) {
            // Without the record nothing can be told of what went out: nothing is asked after nor sent.
            if (!stopRequest_) tell(kRecordUnreadable + u'\n' + unreadable + (fault == files::OpenFault::TooLarge ? u'\n' + kRecordTooLarge : QString()));
            return false;
        }
        const QHash<int, faxlines::RowRecord>& records = *recordsRead;
        for (const Earlier& e : rows) {
            const faxlines::Request& a = e.row;
            const faxlines::RowRecord record = records.value(a.addressNo);
            // A request handed over after the row's own, whose number never reached the book's file.
            bool later = record.last && record.last->requestNo != a.requestNo && !record.last->takenBack &&
                         (!e.awaited || record.own);
            if (later && record.last->foreign) {
                // Another file's request: this book's own request under the row's number stands. A row that
                // holds none may be a copy's whose number never reached it, or another book's row made from
                // the same file in the same second: it is asked about, never settled from it.
                if (!record.own) {
                    otherFile.push_back(a.addressNo);
                    continue;
                }
                later = record.own->foreign;
            }
            // The row's own request still out while the book shows an earlier failure of the row.
            const bool ownOut = a.requestNo != 0 && record.own && !record.own->settled && !record.own->takenBack;
            const std::optional<faxlines::Recorded> took = later ? record.last : record.own;
            if (!e.awaited && !later && !ownOut) continue;
            if (!took) {
                unknown.push_back(a.addressNo);
                continue;
            }
            const faxlines::Request request{a.addressNo, took->requestNo, a.faxNumber, took->handOver};
            if (later) basSqlSendlog::UpdateSendlogRequestNo(book_, sendboxNo_, a.addressNo, took->requestNo);
            if (took->settled) {
                basSqlSendlog::UpdateSendLogFaxStatus2(book_, sendboxNo_, a.addressNo, took->normal ? u"0"_s : u"1"_s,
                                                       took->code);
                ++fromRecord;
                continue;
            }
            if (took->takenBack) {
                // A letter taken back while the sender had it in hand may have gone all the same: its outcome,
                // once there, settles it rather than a second letter, and until then it is not sent again
                // unasked. Only one that never reached the sender's hands goes again by itself.
                if (took->line == line_) {
                    const fax::RequestState state = askAfter(*took, a, false);
                    if (state.kind == fax::RequestState::Kind::Finished) {
                        basSqlSendlog::UpdateSendLogFaxStatus2(book_, sendboxNo_, a.addressNo,
                                                               state.normal ? u"0"_s : u"1"_s, state.code);
                        faxlines::RecordOutcome(lineKey_, request, state.normal, state.code);
                        continue;
                    }
                    if (took->mayGo) {
                        const bool lineHasIt = state.kind == fax::RequestState::Kind::Held ||
                                               state.kind == fax::RequestState::Kind::NotOurs;
                        if (lineHasIt) basSqlSendlog::UpdateSendlogFaxHeld(book_, sendboxNo_, a.addressNo, true);
                        else mayHaveGone.push_back(a.addressNo);
                        continue;
                    }
                } else if (took->mayGo) {
                    basSqlSendlog::UpdateSendlogFaxHeld(book_, sendboxNo_, a.addressNo, true);
                    ++elsewhere[took->line];
                    continue;
                }
                basSqlSendlog::UpdateSendlogFaxHeld(book_, sendboxNo_, a.addressNo, false);
                continue;
            }
            if (took->line != line_) {
                basSqlSendlog::UpdateSendlogFaxHeld(book_, sendboxNo_, a.addressNo, true);
                ++elsewhere[took->line];
                continue;
            }
            const fax::RequestState state = askAfter(*took, a, true);
            switch (state.kind) {
            case fax::RequestState::Kind::NotOurs:
                // Another job under the request's number says nothing of it, and the request may still be
                // out somewhere: it waits.
                basSqlSendlog::UpdateSendlogFaxHeld(book_, sendboxNo_, a.addressNo, true);
                ++notOurs;
                break;
            case fax::RequestState::Kind::Finished:
                basSqlSendlog::UpdateSendLogFaxStatus2(book_, sendboxNo_, a.addressNo, state.normal ? u"0"_s : u"1"_s,
                                                       state.code);
                faxlines::RecordOutcome(lineKey_, request, state.normal, state.code);
                break;
            case fax::RequestState::Kind::Untraced: untraced.push_back(a.addressNo); break;
            case fax::RequestState::Kind::Vanished: vanished.push_back(a.addressNo); break;
            case fax::RequestState::Kind::Held: basSqlSendlog::UpdateSendlogFaxHeld(book_, sendboxNo_, a.addressNo, true); break;
            case fax::RequestState::Kind::Unknown:
                // Nothing of it went out: a later row's number that does not reach the book is not this one.
                faxlines::RecordTakenBack(lineKey_, request);
                basSqlSendlog::UpdateSendlogFaxHeld(book_, sendboxNo_, a.addressNo, false);
                break;
            }
        }
        if (fromRecord > 0) tell(kFromRecord.arg(fromRecord));
        for (const auto& [held, why] : {std::pair{&unknown, kLineUnknown}, std::pair{&untraced, kNoOutcome},
                                        std::pair{&vanished, kVanished}, std::pair{&mayHaveGone, kTakenBackNoOutcome}}) {
            if (held->empty()) continue;
            const bool again = askToSendAgain(why.arg(held->size()));
            for (const int addressNo : *held) basSqlSendlog::UpdateSendlogFaxHeld(book_, sendboxNo_, addressNo, !again);
        }
        // Rows holding no request are not held (nothing would ask after them again): on No they sit this
        // run out, and the next run asks again.
        if (!otherFile.empty() && !askToSendAgain(kOtherFile.arg(otherFile.size())))
            for (const int addressNo : otherFile) declined_.insert(addressNo);
        for (const int addressNo : otherFile)
            if (!declined_.contains(addressNo)) basSqlSendlog::UpdateSendlogFaxHeld(book_, sendboxNo_, addressNo, false);
    } catch (const fax::Error& e) {
        if (!stopRequest_) tell(kLost + u'\n' + e.reason());
        return false;
    } catch (const db::Error& e) {
        tell(e.message());
        return false;
    }
    if (!elsewhere.isEmpty()) {
        QString text = kOtherLine;
        for (auto it = elsewhere.cbegin(); it != elsewhere.cend(); ++it)
            text += u"\n"_s + u"%1 に依頼した %2 件"_s.arg(fax::lineText(it.key())).arg(it.value());
        tell(text);
    }
    if (notOurs > 0) tell(kNotOurs.arg(notOurs));
    return true;
}

// What the program says of the row's earlier request, asked with the tag it went out with (requests
// recorded without one went out as the program then made them: a server's job with the job's tag, a
// folder's files under the number alone). recall: the program is given the request's hand-over mark first
// (not for one taken back: its files went as it was called off). A program that would not say leaves it
// held; one that cannot be asked throws.
fax::RequestState FaxRun::askAfter(const faxlines::Recorded& took, const faxlines::Request& row, bool recall) {
    if (recall && !took.mark.isEmpty()) program_.recallHandOver(took.requestNo, took.mark);
    const QString tag = took.tag.isEmpty()
                            ? program_.untaggedRequestTag(UnnamedFaxRequestTag(lineKey_, row.addressNo, row.faxNumber))
                            : took.tag;
    try {
        return program_.lookUp(took.requestNo, row.faxNumber, tag);
    } catch (const fax::Error& refusal) {
        if (refusal.kind() == fax::Error::Kind::Connection) throw;
        // The program would not say: it may still send it.
        debuglog::WriteDebugLog(u"request %1 not told: "_s.arg(took.requestNo) + refusal.reason());
        return fax::RequestState{fax::RequestState::Kind::Held, false, QString()};
    }
}

// Only an explicit yes sends again requests that may still be sent; without anyone to ask they wait.
bool FaxRun::askToSendAgain(const QString& why) {
    if (!callbacks_.ask) {
        tell(why);
        return false;
    }
    return callbacks_.ask(why + u'\n' + kSendUnknownAgain);
}

// The rows whose outcome the run waits for: all but those it did not send for want of room.
bool FaxRun::allCounted() const { return counted_ >= rowCount() - notSent_; }

FaxRun::End FaxRun::run() {
    // A logout or shutdown stops the run as 中止 does, and the program ends once its last result is recorded.
    const forms::UnfinishedWork unfinished([this] { stop(); });
    Job& s = *job_;
    // Another run of this job going on in this program would send every row a second time.
    const JobClaim claim(book_, sendboxNo_);
    if (!claim.held()) {
        terminated_ = true;
        tell(JobClaim::beingSentText());
        return End::NotSent;
    }
    // Even a run with nothing to send clears what a killed one left: its last letter's copy.
    lm_merge::removeEndedWorkCopies();
    const debuglog::KeepOpen keepLog;
    terminated_ = false;
    const QMetaObject::Connection results =
        QObject::connect(&program_, &fax::FaxProgram::result, [this](const QString& text) { onResult(text); });
    // While the program waits on its peer the window stays live; a stop gives the wait in progress a moment
    // to end by itself, then cuts it and every later one (calling the jobs off gets the same moment).
    program_.setWaitCheck([this, sinceStop = QElapsedTimer()]() mutable {
        serve();
        if (!stopRequest_) return true;
        if (!sinceStop.isValid()) sinceStop.start();
        return sinceStop.elapsed() < kStopGraceMs;
    });
    const auto disconnect = qScopeGuard([this, &results] {
        QObject::disconnect(results);
        program_.setWaitCheck({});
    });
    // The record of the fax lines is read and written beside the window, which stays live; a stop calls off
    // what the run can do without (a tidy, reading it before anything is asked).
    const ServedWork beside([this] { serve(); }, [this] { return stopRequest_.load(); });
    if (resultTimeoutMs_ < 0) resultTimeoutMs_ = fax::resultTimeoutMinutes() * 60 * 1000;
    try {
        program_.open();
    } catch (const fax::Error& e) {
        terminated_ = true;
        if (stopRequest_) return End::Stopped;
        tell(kCannotOpen + u'\n' + e.reason());
        return End::NotSent;
    }
    line_ = program_.line();
    if (!settleEarlierRequests()) {
        finish(false);
        return stopRequest_ ? End::Stopped : End::NotSent;
    }
    readRows();
    if (callbacks_.progress) callbacks_.progress(counted_, good_, failed_, rowCount());
    const QString form = s.useContent.trimmed();
    if (form == u"2"_s) {
        // A document the merge would refuse fails every row alike: told once, before the word processor
        // starts, and every row stays for a retry.
        const QString refusal = s.rows.empty() ? QString() : lm_merge::documentRefusal(s.contentText);
        if (!refusal.isEmpty()) {
            tell(kUnfitDocument + refusal);
            finish(false);
            return End::NotSent;
        }
        merger_ = std::make_unique<ReplaceText>();
        try {
            merger_->lm_GetWordApp();
        } catch (const office::Error& e) {
            tell(kNoWord + u'\n' + e.description());
            merger_.reset();
            finish(false);
            return End::NotSent;
        }
    }
    if (form == u"0"_s) tell(kStart);
    const QDir folder(forms::programFolder());
    folder.mkpath(u"work/html"_s);
    // The rendered documents (merged letters) live only until they are handed over, in a folder of this
    // process: what a killed run left there goes at the next run, a running one's stays.
    s.documents = files::makeProcessFolder(folder.filePath(u"work/fax"_s));
    if (form == u"0"_s || form == u"1"_s || form == u"2"_s) {
        int runningNo = 0;
        for (const Row& row : s.rows) {
            if (stopRequest_ || lost_ || !notStored_.isEmpty()) break;
            serve();
            if (stopRequest_) break;
            sendRow(row, ++runningNo);
            if (!notStored_.isEmpty()) notSent_ = rowCount() - runningNo + 1;
        }
    }
    countUnmatchedOutcomes();
    if (merger_) {
        if (form == u"2"_s) merger_->close_word_app();
        merger_.reset();
    }
    s.documents.reset();
    return awaitOutcomes();
}

// Outcomes for numbers this run never stored match no row: they count, as any outcome does.
void FaxRun::countUnmatchedOutcomes() {
    for (auto it = held_.begin(); it != held_.end(); it = held_.erase(it)) {
        if (it.value().first == u"NORMAL"_s) countRow(true);
        else if (it.value().first == u"ERROR"_s) countRow(false);
    }
}

// Every request is out: waits for the outcomes still to come, then ends the run. A run that stopped sending
// because a fax could not be stored waits for those it handed over (calling them off would lose faxes that
// went well), then says why it stopped, once.
FaxRun::End FaxRun::awaitOutcomes() {
    show(kWaiting);
    if (stopRequest_) return stopped();
    if (lost_) {
        finish(true);
        return End::NotSent;
    }
    waitForOutcomes();
    if (stopRequest_) return stopped();
    if (!allCounted()) {
        const int missing = rowCount() - notSent_ - counted_;
        const auto [takenBack, calledOff] = finish(true);
        QString text = kTimedOut.arg(std::max(1, resultTimeoutMs_ / 60000));
        if (missing > takenBack + calledOff) text += kTimedOutWaiting.arg(missing - takenBack - calledOff);
        if (calledOff > 0) text += kTimedOutCalledOff.arg(calledOff);
        if (takenBack > 0) text += kTimedOutTakenBack.arg(takenBack) + kTakenBackMayGo;
        tell(withWhyNotStored(text));
        return End::TimedOut;
    }
    finish(true);
    if (!notStored_.isEmpty()) {
        tell(withWhyNotStored(QString()));
        return End::NotSent;
    }
    return End::Finished;
}

// The text after why the run stopped sending, when a fax could not be stored.
QString FaxRun::withWhyNotStored(const QString& text) const {
    if (notStored_.isEmpty()) return text;
    const QString why = sayLeft_ ? notStored_ + u'\n' + kNotStoredLeft.arg(notSent_) : notStored_;
    return text.isEmpty() ? why : why + u'\n' + text;
}

// 中止: the run ends at once, saying what became of the faxes the program called off as it closed.
FaxRun::End FaxRun::stopped() {
    const auto [takenBack, calledOff] = finish(false);
    QString text;
    if (takenBack > 0) text += kStoppedTakenBack.arg(takenBack) + kTakenBackMayGo;
    if (calledOff > 0) text += kStoppedCalledOff.arg(calledOff);
    text = withWhyNotStored(text);
    if (!text.isEmpty()) tell(text);
    return End::Stopped;
}

void FaxRun::waitForOutcomes() {
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    int lastCounted = counted_;
    while (!allCounted() && !stopRequest_ && !lost_) {
        serve(100);
        if (counted_ != lastCounted) {
            lastCounted = counted_;
            sinceProgress.restart();
        } else if (sinceProgress.elapsed() >= resultTimeoutMs_) {
            return;
        }
    }
}

void FaxRun::sendRow(const Row& row, int runningNo) {
    Job& s = *job_;
    const QString form = s.useContent.trimmed();
    program_.setSender(s.sender);
    fax::Recipient to = recipientOf(row);
    QString merged;
    bool htmlMerged = true;
    if (!merger_) merger_ = std::make_unique<ReplaceText>();
    // The HTML form writes the row's work file before anything else, skipped rows included.
    if (form == u"1"_s) htmlMerged = mergeHtml(row, runningNo, merged);
    show(row.toName + u"の送信指示を出しています..."_s);
    try {
        // A number left from an earlier run must not draw this run's outcomes, and an earlier failure must
        // not stand for the new request: a run ended before its outcome leaves the row awaiting it.
        basSqlSendlog::UpdateSendlogRequestNo(book_, sendboxNo_, row.addressNo, 0);
        basSqlSendlog::UpdateSendlogFaxHeld(book_, sendboxNo_, row.addressNo, false);
        if (row.toName.isEmpty() || row.toAddress.isEmpty() || !htmlMerged || !mergeTextOrWord(row, merged)) {
            recordFailure(row.addressNo, u"99"_s);
            return;
        }
        // The request goes out tagged with what only it has: a line that numbers a later request as it
        // numbered this one never lends that one's outcome to this one.
        faxlines::Request request{row.addressNo, 0, row.toAddress, faxlines::NewHandOver()};
        request.tag = FaxRequestTag(request.handOver);
        to.tag = request.tag;
        const std::optional<int> requestNo = requestFor(row, to);
        if (!requestNo) return;
        request.requestNo = *requestNo;
        // Written down before the row holds the number: whichever line is set up later, this request is
        // asked after only here. Nothing has been handed over yet, so a request that cannot be is withdrawn.
        QString why;
        const std::optional<faxlines::Request> recorded = faxlines::Record(lineKey_, request, line_, &why);
        if (!recorded) {
            // The faxes handed over before it keep their outcomes: only the sending ends.
            program_.withdraw(*requestNo);
            cannotStore(kLineNotRecorded + u'\n' + faxlines::Path() + u'（' + why + u'）', false);
            return;
        }
        storeRequestNo(*recorded);
        deliverDocument(*recorded, s.documents->filePath(u"%1.pdf"_s.arg(runningNo)), merged);
    } catch (const db::Error& e) {
        // A result that cannot be written: nothing more goes out.
        lost_ = true;
        tell(e.message());
    }
}

// The row's name and number, and the address's fields that the book has.
fax::Recipient FaxRun::recipientOf(const Row& row) const {
    const Job& s = *job_;
    fax::Recipient to;
    to.faxNumber = row.toAddress;
    to.name = row.toName;
    to.honorific = u"様"_s;
    try {
        db::Recordset address;
        basSqlAddress::OpenAddress(book_, address, row.addressNo);
        auto field = [&](const QString& id) { return s.fields.value(id) ? basCommon::GetFieldText(address, id) : QString(); };
        to.pcMail = field(u"PCMAIL"_s);
        to.office = field(u"OFFICE"_s);
        to.section = field(u"BUSHO"_s);
        to.title = field(u"YAKUSHOKU"_s);
        to.phone = field(u"PHONE"_s);
    } catch (const std::exception&) {
    }
    return to;
}

// The HTML content merged for the row and written to its work file; false when the merge failed.
bool FaxRun::mergeHtml(const Row& row, int runningNo, QString& merged) {
    const Job& s = *job_;
    bool failed = false;
    if (!s.contentText.isEmpty()) {
        merged = merger_->lm_merge_Html(book_, row.addressNo, s.contentText);
        failed = merger_->mergeFailed();
    }
    htmlwork::write(runningNo, merged);
    return !failed;
}

// The text content or the Word document merged for the row (nothing to do for HTML); false when the merge
// failed. A document that did not open is not sent: nothing else may go out in its place.
bool FaxRun::mergeTextOrWord(const Row& row, QString& merged) {
    const Job& s = *job_;
    const QString form = s.useContent.trimmed();
    if (form == u"0"_s && !s.contentText.isEmpty()) {
        merged = merger_->lm_merge_Text(book_, row.addressNo, s.contentText);
        return !merger_->mergeFailed();
    }
    if (form != u"2"_s) return true;
    merger_->lm_merge_word(book_, row.addressNo, s.contentText);
    if (!merger_->mergeFailed() && merger_->lm_GetWordDoc()) return true;
    if (const auto doc = merger_->lm_GetWordDoc(); doc && doc->isOpen()) doc->close(office::Close::Discard);
    return false;
}

// The fax program's request for the row; none when the program refused it (recorded and shown) or is gone.
std::optional<int> FaxRun::requestFor(const Row& row, const fax::Recipient& to) {
    try {
        return program_.request(to);
    } catch (const fax::Error& e) {
        if (e.kind() == fax::Error::Kind::CannotStore) {
            cannotStore(kNotStored + u'\n' + e.reason(), true);
            return std::nullopt;
        }
        if (e.kind() == fax::Error::Kind::Connection) {
            lost_ = true;
            if (!stopRequest_) tell(kLost + u'\n' + e.reason());
            return std::nullopt;
        }
        debuglog::WriteDebugLog(u"request refused: "_s + e.reason());
        recordFailure(row.addressNo, u"99"_s);
        tell(kRefused + u'\n' + e.reason());
        return std::nullopt;
    }
}

// Stored before anything else happens, so that its outcome finds the row whenever it comes; an outcome that
// came first is applied now.
void FaxRun::storeRequestNo(const faxlines::Request& request) {
    basSqlSendlog::UpdateSendlogRequestNo(book_, sendboxNo_, request.addressNo, request.requestNo);
    stored_.insert(request.requestNo, request);
    if (const auto held = held_.constFind(request.requestNo); held != held_.constEnd()) {
        const auto [status, code] = held.value();
        held_.erase(held);
        applyOutcome(request.requestNo, status, code);
    }
}

// Renders the row's document to pdf and hands it over with its request; a document that cannot be made
// withdraws the request. The file goes once handed over.
void FaxRun::deliverDocument(const faxlines::Request& request, const QString& pdf, QString& merged) {
    Job& s = *job_;
    const int requestNo = request.requestNo;
    QString notStored;
    if (!render(pdf, merged, &notStored)) {
        // The room a cut document took may be the record's.
        QFile::remove(pdf);
        program_.withdraw(requestNo);
        faxlines::RecordTakenBack(lineKey_, request);
        if (!notStored.isEmpty()) {
            // The run's folder takes no document: the next row's would not fit either.
            cannotStore(kDocumentNotStored + u'\n' + notStored, true);
            return;
        }
        if (!s.finished.contains(requestNo)) {
            s.finished.insert(requestNo);
            recordFailure(request.addressNo, u"5"_s);
        }
        return;
    }
    try {
        program_.deliver(requestNo, pdf);
        // Kept with its line: a retry judges the request by it once the program no longer holds its files.
        faxlines::RecordHandOver(lineKey_, request, program_.handOverMark(requestNo));
    } catch (const fax::Error& e) {
        if (e.kind() == fax::Error::Kind::CannotStore) {
            // Nothing of it reached the line: taken back, so that the retry sends it without a question. The
            // document goes first: on a disk the line shares with the program folder, its room is the
            // record's.
            QFile::remove(pdf);
            program_.withdraw(requestNo);
            faxlines::RecordTakenBack(lineKey_, request);
            cannotStore(kNotStored + u'\n' + e.reason(), true);
        } else if (e.kind() == fax::Error::Kind::Connection) {
            lost_ = true;
            if (!stopRequest_) tell(kLost + u'\n' + e.reason());
        } else if (!s.finished.contains(requestNo)) {
            s.finished.insert(requestNo);
            debuglog::WriteDebugLog(u"submission refused: "_s + e.reason());
            recordFailure(request.addressNo, u"99"_s);
            tell(kRefused + u'\n' + e.reason());
        }
    }
    QFile::remove(pdf);
}

// A fax could not be stored (by the line, as the run's document, or in the record of the lines): nothing more
// goes out, and the run says why once it has ended; sayLeft: with how many rows are left to the retry.
void FaxRun::cannotStore(const QString& why, bool sayLeft) {
    notStored_ = why;
    sayLeft_ = sayLeft;
}

// The row's document as a PDF; false when it cannot be made: shown, or kept in notStored when the run's
// folder could not take the file (full, failing, read-only).
bool FaxRun::render(const QString& pdf, QString& merged, QString* notStored) {
    const Job& s = *job_;
    const QString form = s.useContent.trimmed();
    QString why;
    bool written = false;
    print::PdfFailure failure = print::PdfFailure::None;
    try {
        if (form == u"2"_s) {
            const std::shared_ptr<office::Document> doc = merger_->lm_GetWordDoc();
            doc->exportPdf(pdf);
            doc->close(office::Close::Discard);
            written = QFile::exists(pdf);
            if (!written) why = pdf;
        } else if (form == u"1"_s && !merged.isEmpty()) {
            // Relative images and style sheets are found beside the work file, as a browser finds them.
            print::HtmlPages pages(print::PageSetup{}, QMarginsF(kHtmlMargin, kHtmlMargin, kHtmlMargin, kHtmlMargin));
            pages.setHtml(merged, QDir(forms::programFolder()).filePath(u"work/html"_s));
            written = pages.pageCount() > 0 ? print::writePdf(pages, pdf, &why, {}, &failure) : false;
            if (pages.pageCount() == 0) merged.clear();
        }
        if (!written && (form == u"0"_s || (form == u"1"_s && merged.isEmpty()))) {
            // The print control's own font and size; an empty text is one empty page.
            print::PrintDocument doc;
            doc.setFontName(u"ＭＳ Ｐゴシック"_s);
            doc.setFontSize(9);
            doc.setText(form == u"0"_s ? merged : QString());
            written = print::writePdf(doc, pdf, &why, {}, &failure);
        }
    } catch (const std::exception& e) {
        why = QString::fromUtf8(e.what());
        written = false;
    }
    // The word processor's export may be cut short by the disk as well.
    if (form == u"2"_s && QFile::exists(pdf) && !print::isWholePdf(pdf)) {
        written = false;
        failure = print::PdfFailure::CannotStore;
        why = pdf + u": "_s + files::whyNotWritten(pdf, QFileInfo(pdf).size());
    }
    if (written) return true;
    if (failure == print::PdfFailure::CannotStore && notStored) *notStored = why;
    else tell(kNoDocument + u'\n' + why);
    return false;
}

void FaxRun::onResult(const QString& text) {
    debuglog::WriteDebugLog(u"Result"_s);
    if (terminated_) return;
    bool ok = false;
    const int requestNo = fax::resultItem(text, 1).toInt(&ok);
    if (!ok) return;
    const QString status = fax::resultItem(text, 2);
    const QString code = fax::resultItem(text, 3);
    if (!stored_.contains(requestNo)) {
        held_.insert(requestNo, {status, code});
        return;
    }
    applyOutcome(requestNo, status, code);
}

// An outcome for a stored request number: NORMAL is the one outcome that records a row as sent.
void FaxRun::applyOutcome(int requestNo, const QString& status, const QString& code) {
    Job& s = *job_;
    if (s.finished.contains(requestNo)) return;
    if (status != u"NORMAL"_s && status != u"ERROR"_s) return;
    s.finished.insert(requestNo);
    const bool good = status == u"NORMAL"_s;
    try {
        // The row this run gave the number to: a row of an earlier run that kept the same number (numbers
        // of another fax program, or of a server set up afresh) is left alone.
        basSqlSendlog::UpdateSendLogFaxStatus2(book_, sendboxNo_, stored_.value(requestNo).addressNo,
                                               good ? u"0"_s : u"1"_s, code);
    } catch (const db::Error& e) {
        tell(e.message());
    }
    // Kept beside the book too: a copy of it, or the book itself if its file loses the row, settles from it.
    faxlines::RecordOutcome(lineKey_, stored_.value(requestNo), good, code);
    countRow(good);
    if (!good && IsCantExecuteCode(code)) program_.followUp();
}

void FaxRun::recordFailure(int addressNo, const QString& code) {
    basSqlSendlog::UpdateSendLogFaxStatus2(book_, sendboxNo_, addressNo, u"1"_s, code);
    countRow(false);
}

void FaxRun::countRow(bool good) {
    ++counted_;
    (good ? good_ : failed_) += 1;
    if (callbacks_.progress) callbacks_.progress(counted_, good_, failed_, rowCount());
}

// FinalProc: outcomes are ignored from here on; a stopped run leaves ERR_COUNT as it was. Returns how many of
// this run's requests the program took back as it closed (nothing of them went out) and how many it called
// off at its peer (the peer tells a retry what became of them).
FaxRun::Closed FaxRun::finish(bool recount) {
    debuglog::WriteDebugLog(u"FinalProc "_s);
    terminated_ = true;
    if (recount && book_.isOpen()) {
        try {
            basSqlSendbox::UpdateSendboxErrCount(book_, sendboxNo_);
        } catch (const std::exception& e) {
            tell(QString::fromUtf8(e.what()));
        }
    }
    program_.close();
    Closed closed;
    for (const int requestNo : program_.takenBack()) {
        if (!stored_.contains(requestNo)) continue;
        ++closed.takenBack;
        // Taken from where the sender may have had it in hand.
        faxlines::RecordTakenBack(lineKey_, stored_.value(requestNo), true);
    }
    for (const int requestNo : program_.calledOff())
        if (stored_.contains(requestNo)) ++closed.calledOff;
    if (QString why; book_.isOpen() && !faxlines::ForgetSettled(book_, &why)) tell(kRecordNotTidied + u'\n' + why);
    if (merger_) {
        if (job_->useContent.trimmed() == u"2"_s) merger_->close_word_app();
        merger_.reset();
    }
    debuglog::WriteDebugLog(u"FinalProc terminated"_s);
    return closed;
}
