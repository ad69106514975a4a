#include "lm_dispatch/PrintRun.h"

#include "addressbook/basCommon.h"
#include "addressbook/basSqlContent.h"
#include "addressbook/basSqlSendbox.h"
#include "addressbook/basSqlSendlog.h"
#include "lm_dispatch/HtmlWorkFile.h"
#include "lm_dispatch/JobClaim.h"
#include "lm_dispatch/PendingResults.h"
#include "lm_merge/lm_merge.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/document/Office.h"
#include "platform/forms/Application.h"
#include "platform/print/HtmlPages.h"
#include "platform/print/PrintDocument.h"
#include "platform/print/PrintPages.h"
#include "platform/print/Printers.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

const QString kNoPrinter = u"使用可能なプリンターがありません"_s;
const QString kNotPrinted = u"印刷できませんでした"_s;
const QString kUnfitDocument = u"Word文書を読み込めないため、印刷しませんでした。\n"_s;
// The text form prints as the print control was set up: this font and size, its default page.
const QString kTextFont = u"ＭＳ Ｐゴシック"_s;
constexpr double kTextPoints = 9;
// A browser prints a page within 0.75 inch on every side.
constexpr double kBrowserMargin = 1080;

enum class Form { Text, Html, Document, Unknown };

Form formOf(const QString& useContent) {
    bool ok = false;
    const int n = useContent.trimmed().toInt(&ok);
    if (!ok) return Form::Unknown;
    switch (n) {
    case 0: return Form::Text;
    case 1: return Form::Html;
    case 2: return Form::Document;
    default: return Form::Unknown;
    }
}

}  // namespace

// One log row to print, as read at the start of the run.
struct PrintRun::LogRow {
    int addressNo = 0;
    QString toName;
};

// What load() reads.
struct PrintRun::Job {
    Form form = Form::Unknown;
    QString content;  // TEXT_CONTENT, HTML_CONTENT or DOC_FILENAME, as the form says
    std::vector<LogRow> rows;
};

PrintRun::PrintRun(db::Connection& book, int sendboxNo, Callbacks callbacks)
    : book_(book),
      sendboxNo_(sendboxNo),
      callbacks_(std::move(callbacks)),
      job_(std::make_unique<Job>()) {}

PrintRun::~PrintRun() = default;

int PrintRun::rowCount() const { return static_cast<int>(job_->rows.size()); }

QString PrintRun::jobTitle(int sendboxNo, int addressNo) { return u"Lumaro %1-%2"_s.arg(sendboxNo).arg(addressNo); }

void PrintRun::tell(const QString& text) {
    if (callbacks_.message) callbacks_.message(text);
}

ReplaceText& PrintRun::merger() {
    std::unique_ptr<ReplaceText>& m = *merger_;
    if (!m) m = std::make_unique<ReplaceText>();
    return *m;
}

// Every step that fails leaves its values empty: a job whose content is gone prints empty pages.
void PrintRun::load() {
    Job& s = *job_;
    s = Job();
    if (!book_.isOpen()) return;
    int contentNo = 0;
    try {
        db::Recordset job;
        if (basSqlSendbox::OpenSendbox(book_, job, sendboxNo_)) {
            contentNo = basCommon::GetFieldText(job, u"CONTENT_NO"_s).toInt();
            s.form = formOf(basCommon::GetFieldText(job, u"USE_CONTENT"_s));
        }
    } catch (const std::exception&) {
    }
    try {
        db::Recordset content;
        const QString column = s.form == Form::Text       ? u"TEXT_CONTENT"_s
                               : s.form == Form::Html     ? u"HTML_CONTENT"_s
                               : s.form == Form::Document ? u"DOC_FILENAME"_s
                                                          : QString();
        if (!column.isEmpty() && basSqlContent::OpenContent(book_, content, contentNo))
            s.content = basCommon::GetFieldText(content, column);
    } catch (const std::exception&) {
    }
    readRows();
}

// Read at once: no read stays open between rows, so the book's write-ahead log stays small.
void PrintRun::readRows() {
    Job& s = *job_;
    s.rows.clear();
    if (!book_.isOpen()) return;
    try {
        db::Recordset rows;
        basSqlSendlog::OpenSendlogToSend(book_, rows, sendboxNo_);
        for (; !rows.eof(); rows.moveNext())
            s.rows.push_back({basCommon::GetFieldText(rows, u"ADDRESS_NO"_s).toInt(),
                              basCommon::GetFieldText(rows, u"TO_NAME"_s)});
    } catch (const std::exception&) {
        s.rows.clear();
    }
}

void PrintRun::run() {
    // A logout or shutdown stops the run as 中止 does, and the program ends once its last result is recorded.
    const forms::UnfinishedWork unfinished([this] { stop(); });
    // Another run of this job going on in this program would print every row a second time.
    const JobClaim claim(book_, sendboxNo_);
    if (!claim.held()) {
        tell(JobClaim::beingSentText());
        return;
    }
    // Even a run with nothing to print clears what a killed one left: its last letter's copy.
    lm_merge::removeEndedWorkCopies();
    // A result kept for the book goes in first; a row whose result the book still does not take may have
    // been printed, and is not printed again.
    QString notice;
    const std::optional<pendingresults::Held> held = pendingresults::HeldBack(book_, sendboxNo_, &notice);
    if (!held) {
        tell(notice);
        return;
    }
    // Read again now that the job is this run's: a run that ended since load() may have printed some.
    readRows();
    Job& s = *job_;
    if (const QString left = held->leaveOut(s.rows); !left.isEmpty()) tell(left);
    // A form the run does not know prints nothing and ends like a run with nothing to print.
    if (s.form == Form::Unknown || s.rows.empty()) {
        finish(true);
        return;
    }
    // A document the merge would refuse fails every row alike: told once, before the word processor starts,
    // and every row stays for a retry.
    if (s.form == Form::Document) {
        if (const QString refusal = lm_merge::documentRefusal(s.content); !refusal.isEmpty()) {
            tell(kUnfitDocument + refusal);
            finish(true);
            return;
        }
    }
    const bool pagesElsewhere = pagePrinter_ && s.form != Form::Document;
    const QString printer = pagesElsewhere ? QString() : print::defaultPrinter();
    if (!pagesElsewhere && printer.isEmpty()) {
        tell(kNoPrinter);
        finish(true);
        return;
    }
    const int total = static_cast<int>(s.rows.size());
    int counted = 0;
    try {
        for (const LogRow& row : s.rows) {
            if (callbacks_.serve) callbacks_.serve();
            if (stopRequest_) break;
            ++counted;
            if (callbacks_.starting) callbacks_.starting(counted, total, row.toName);
            QString reason;
            const Outcome outcome = printRow(row, counted, printer, reason);
            // Committed before anything else is done (the Word copy is closed after it): a crash loses no
            // printed row's record but the one in flight.
            const bool recorded = record(row.addressNo, outcome);
            closeDocument();
            if (!recorded) break;
            if (callbacks_.printed) callbacks_.printed(counted);
            if (outcome == Outcome::Refused) {
                tell(kNotPrinted + u'\n' + reason);
                break;
            }
        }
    } catch (const std::exception& e) {
        // The row in progress stays as it was, to be printed by a retry.
        closeDocument();
        tell(QString::fromUtf8(e.what()));
    }
    finish(!stopRequest_);
}

PrintRun::Outcome PrintRun::printRow(const LogRow& row, int counted, const QString& printer, QString& reason) {
    switch (job_->form) {
    case Form::Text: return printText(row, printer, reason);
    case Form::Html: return printHtml(row, counted, printer, reason);
    case Form::Document: return printDocument(row, printer, reason);
    case Form::Unknown: break;
    }
    return Outcome::Failed;
}

bool PrintRun::printPages(const print::PageSource& pages, const LogRow& row, const QString& printer,
                          QString& reason) {
    const QString title = jobTitle(sendboxNo_, row.addressNo);
    if (pagePrinter_) return pagePrinter_(pages, title, &reason);
    return print::printPages(pages, printer, &reason, {}, title);
}

PrintRun::Outcome PrintRun::printText(const LogRow& row, const QString& printer, QString& reason) {
    ReplaceText& m = merger();
    const QString merged = m.lm_merge_Text(book_, row.addressNo, job_->content);
    // A merge that failed is not printed: the page would carry raw keywords.
    if (m.mergeFailed()) return Outcome::Failed;
    print::PrintDocument page;
    page.setFontName(kTextFont);
    page.setFontSize(kTextPoints);
    page.setText(merged);
    page.endDoc();
    return printPages(page, row, printer, reason) ? Outcome::Printed : Outcome::Refused;
}

PrintRun::Outcome PrintRun::printHtml(const LogRow& row, int counted, const QString& printer, QString& reason) {
    ReplaceText& m = merger();
    // What the address holds goes in as text: it cannot add markup or load a file.
    const QString merged = m.lm_merge_Html(book_, row.addressNo, job_->content);
    if (m.mergeFailed()) return Outcome::Failed;
    const QString path = htmlwork::path(counted);
    if (QString problem; !htmlwork::write(counted, merged, &problem))
        throw std::runtime_error(QString(path + u": "_s + problem).toStdString());
    print::HtmlPages pages(print::PageSetup{},
                           QMarginsF(kBrowserMargin, kBrowserMargin, kBrowserMargin, kBrowserMargin));
    pages.setHtml(merged, QFileInfo(path).path());
    return printPages(pages, row, printer, reason) ? Outcome::Printed : Outcome::Refused;
}

PrintRun::Outcome PrintRun::printDocument(const LogRow& row, const QString& printer, QString& reason) {
    ReplaceText& m = merger();
    m.lm_merge_word(book_, row.addressNo, job_->content);
    const std::shared_ptr<office::Document> doc = m.lm_GetWordDoc();
    // A document that did not open leaves none current: nothing else is printed in its place.
    if (m.mergeFailed() || !doc) {
        if (doc && doc->isOpen()) doc->close(office::Close::Discard);
        return Outcome::Failed;
    }
    // Closed once the row's result is recorded.
    printedDoc_ = doc;
    try {
        m.lm_GetWordApp()->setActivePrinter(printer);
        doc->printOut(jobTitle(sendboxNo_, row.addressNo));
    } catch (const office::Error& e) {
        reason = e.description();
        return Outcome::Refused;
    }
    return Outcome::Printed;
}

void PrintRun::closeDocument() {
    const std::shared_ptr<office::Document> doc = std::move(printedDoc_);
    if (!doc) return;
    try {
        if (doc->isOpen()) doc->close(office::Close::Discard);
    } catch (const office::Error&) {
    }
}

// A failed row says why; a printed one has no code (an earlier failure's goes). A result the book does
// not take (another program holds it, a failing disk) is kept for the book's next opening.
bool PrintRun::record(int addressNo, Outcome outcome) {
    const bool printed = outcome == Outcome::Printed;
    const QString status = printed ? u"0"_s : u"1"_s;
    const QString code = printed                       ? QString()
                         : outcome == Outcome::Refused ? QString::fromUtf16(kRefusedCode)
                                                       : QString::fromUtf16(kMergeFailedCode);
    try {
        basSqlSendlog::UpdateSendlogStatus(book_, sendboxNo_, addressNo, status, code);
        return true;
    } catch (const db::Error& e) {
        QString why;
        const bool kept = pendingresults::Keep(book_.dataSource(), sendboxNo_, addressNo, status, code, &why);
        tell(kept ? pendingresults::KeptMessage() : pendingresults::NotKeptMessage(e.message(), why));
        stopRequest_ = true;  // nothing more is printed that could not be recorded
        return false;
    }
}

// A stopped run leaves ERR_COUNT as it was. The word processor is quit through the merge library, so a
// later merge starts a fresh one.
void PrintRun::finish(bool recount) {
    if (recount && book_.isOpen()) {
        try {
            basSqlSendbox::UpdateSendboxErrCount(book_, sendboxNo_);
        } catch (const std::exception& e) {
            tell(QString::fromUtf8(e.what()));
        }
    }
    if (job_->form == Form::Document && *merger_) (*merger_)->close_word_app();
    merger_->reset();
}
