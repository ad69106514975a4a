/*
 * Writes exported rows either as CP932 comma-separated text or as a worksheet of a workbook, both
 * staged through StagedFile so that the path gets a file only at finish(). openOutput picks the
 * writer, creates its staging file and returns either the output or a message for the user.
 * Callers add rows, then call finish() on success or abandon() otherwise. Any failure inside a
 * writer sets error() and discards the staging file. Text rows are built in UTF-8 and converted in
 * pieces of about 128 KiB, while worksheet rows are buffered and sent to the book in blocks of
 * 2000.
 */
#include "lm_dataxfer/TableOutput.h"

#include "lm_dataxfer/StagedFile.h"
#include "platform/document/Office.h"
#include "platform/sources/CsvWriter.h"
#include "platform/text/Cp932.h"
#include "platform/text/DateText.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

#include <vector>

using namespace Qt::StringLiterals;

namespace xfer {

QString plainDecimal(double value) {
    if (value == 0.0) return u"0"_s;  // also -0
    // Fixed notation with the fewest digits that read back as the same double, so 2.50 gives 2.5
    // and 3.0 gives 3.
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

QString cellText(const QVariant& cell) {
    switch (cell.typeId()) {
        case QMetaType::UnknownType:
            return {};
        case QMetaType::QString:
            return cell.toString();
        case QMetaType::QByteArray:  // stored text, UTF-8
            return QString::fromUtf8(*static_cast<const QByteArray*>(cell.constData()));
        case QMetaType::Bool:
            return cell.toBool() ? u"True"_s : u"False"_s;
        case QMetaType::Double:
            return plainDecimal(cell.toDouble());
        case QMetaType::QDate:
            return text::dateText(cell.toDate());
        case QMetaType::QDateTime:
            return text::dateTimeText(cell.toDateTime());
        // Other types, such as integers, fall back to QVariant's own text conversion.
        default:
            return cell.toString();
    }
}

QString writeFailureText(const QString& path, const QString& reason) {
    return u"ファイル'%1'に書き込めませんでした。\n%2"_s.arg(path, reason);
}

QString workbookTooLongText(qint64 rows) {
    return u"Excel形式（.xls）のシートは%1行までです（%2行）。CSV形式で出力してください。"_s.arg(kWorkbookMaxRows).arg(rows);
}

QString writtenText(const QString& path) { return u"データがファイル'%1'にエクスポートされました。"_s.arg(path); }

bool acceptLostCharacters(const TableOutput& out, const WriteCallbacks& callbacks) {
    const LostCharacters& lost = out.lost();
    // Going on is also the answer when there is no message box to ask in.
    if (lost.values == 0 || !callbacks.message) return true;
    constexpr qsizetype kShown = 40;  // a memo is named by its start
    // A first value longer than 40 characters is cut to 40 and ended with an ellipsis.
    const QString first = lost.first.size() > kShown ? lost.first.left(kShown) + u'…' : lost.first;
    const QString text = u"Shift-JIS（CP932）で書けない文字を含むデータが%1件あります。その文字は「?」として書き込まれます。"
                         u"続けますか。\n最初のデータ：「%2」"_s.arg(QString::number(lost.values), first);
    // Any answer other than Ok stops the write.
    return callbacks.message(text, forms::Buttons::OkCancel, forms::Icon::Exclamation) == forms::Answer::Ok;
}

namespace {

class TextOutput final : public TableOutput {
public:
    explicit TextOutput(const QString& path) : file_(path) {}
    // fail() copies the staging error and discards, and returns false, so create() still reports
    // the failure.
    bool create() { return file_.create() || fail(); }

    // Text cells as QByteArray are UTF-8, as the book stores it, and go to the file without a pass through
    // UTF-16; QString cells are taken to UTF-8 first.
    bool addRow(const QVariantList& cells) override {
        if (cells.size() == 1 && isEmptyText(cells.front())) {
            pending_ += "\"\"";  // a line of one empty value stays a record (as appendCsvRecord writes it)
        } else {
            for (qsizetype i = 0; i < cells.size(); ++i) {
                if (i) pending_ += ',';
                const QVariant& cell = cells[i];
                if (cell.typeId() == QMetaType::QByteArray) {
                    const QByteArray& t = *static_cast<const QByteArray*>(cell.constData());
                    // The post-increment counts every value that has a missing character but keeps
                    // the text of the first one only.
                    if (text::firstMissingCp932Utf8(t) >= 0 && lost_.values++ == 0) lost_.first = QString::fromUtf8(t);
                    sources::appendCsvField(pending_, t);
                } else if (cell.typeId() == QMetaType::QString) {
                    const QString& t = *static_cast<const QString*>(cell.constData());
                    if (text::firstMissingCp932(t) >= 0 && lost_.values++ == 0) lost_.first = t;
                    sources::appendCsvField(pending_, t.toUtf8());
                } else {  // numbers, dates, Booleans: ASCII
                    pending_ += cellText(cell).toUtf8();
                }
            }
        }
        pending_ += "\r\n";
        // Converted and written in pieces: one conversion per line costs more than the line.
        return pending_.size() < kPieceBytes || flush();
    }
    // flush() drains the last partial piece before commit. If either step fails, fail() records
    // the reason and removes the staging file.
    bool finish() override { return (flush() && file_.commit()) || fail(); }
    void abandon() override {
        pending_.clear();
        file_.discard();
    }

private:
    // Bytes of UTF-8 gathered before each conversion and write (131072).
    static constexpr qsizetype kPieceBytes = 1 << 17;
    static bool isEmptyText(const QVariant& cell) {
        // A byte-array cell is tested without decoding it. Other cells are tested by the text
        // cellText would write, so an invalid variant counts as empty.
        if (cell.typeId() == QMetaType::QByteArray) return static_cast<const QByteArray*>(cell.constData())->isEmpty();
        return cellText(cell).isEmpty();
    }
    bool flush() {
        if (pending_.isEmpty()) return true;
        const QByteArray bytes = text::utf8ToCp932(pending_);
        pending_.truncate(0);  // keeps its room for the next piece
        return file_.write(bytes) || fail();
    }
    bool fail() {
        error_ = file_.error();
        // Discarded at once, so nothing partial remains once any step has failed.
        file_.discard();
        return false;
    }

    StagedFile file_;
    QByteArray pending_;  // UTF-8
};

class WorkbookOutput final : public TableOutput {
public:
    // Stored whole at the staging path, then put at the path as a text file is.
    WorkbookOutput(const QString& path, std::shared_ptr<office::Workbook> book) : file_(path), book_(std::move(book)) {}
    // An output destroyed unfinished still closes its book.
    ~WorkbookOutput() override { closeBook(); }
    bool create() {
        if (file_.create()) return true;
        error_ = file_.error();
        // abandon() closes the book as well as removing the staging file.
        abandon();
        return false;
    }

    bool addRow(const QVariantList& cells) override {
        QVariantList row;
        row.reserve(cells.size());
        for (const QVariant& c : cells)
            row.append(c.typeId() == QMetaType::QString && c.toString().isEmpty() ? QVariant() : c);
        block_.push_back(std::move(row));
        // Rows reach the book only when a full block of 2000 has gathered, or at finish().
        return block_.size() < kBlockRows || flush();
    }
    bool finish() override {
        // A failed flush has already abandoned the output and set error().
        if (!flush()) return false;
        try {
            book_->setSheetName(u"アドレス"_s);
            // The book stores itself at the staging path, and commit() then moves that file onto
            // the path.
            book_->saveAs(file_.stagingPath());
        } catch (const office::Error& e) {
            return fail(e.description());
        }
        closeBook();
        return file_.commit() || fail(file_.error());
    }
    void abandon() override {
        block_.clear();
        closeBook();
        file_.discard();
    }

private:
    static constexpr size_t kBlockRows = 2000;
    bool flush() {
        if (block_.empty()) return true;
        try {
            // Each block starts at nextRow_ in column 0; after two full blocks, the third starts
            // at row 4000.
            book_->setCells(nextRow_, 0, block_);
        } catch (const office::Error& e) {
            return fail(e.description());
        }
        nextRow_ += int(block_.size());
        block_.clear();
        return true;
    }
    bool fail(const QString& reason) {
        error_ = reason;
        abandon();
        return false;
    }
    void closeBook() {
        if (!book_) return;
        try {
            if (book_->isOpen()) book_->close();
        } catch (const office::Error&) {  // the application has gone: nothing of it is left to close
        }
        // After the reset, a later call returns at once, so the book is closed only once whichever
        // path reaches it first.
        book_.reset();
    }

    StagedFile file_;
    std::shared_ptr<office::Workbook> book_;
    std::vector<QVariantList> block_;
    int nextRow_ = 0;
};

}  // namespace

OpenedOutput openOutput(const QString& path, bool workbook) {
    OpenedOutput out;
    if (!workbook) {
        auto text = std::make_unique<TextOutput>(path);
        if (text->create())
            out.output = std::move(text);
        else
            out.failure = writeFailureText(path, text->error());
        return out;
    }
    std::shared_ptr<office::Workbook> book;
    try {
        // Starting the spreadsheet application or adding a book may throw; the user is then told
        // that Calc is needed, with the reason it gave.
        book = office::start()->addWorkbook();
    } catch (const office::Error& e) {
        out.failure = u"Excel形式（.xls）のファイルを書くには LibreOffice Calc が必要です。\n%1"_s.arg(e.description());
        return out;
    }
    auto sheet = std::make_unique<WorkbookOutput>(path, std::move(book));
    if (sheet->create())
        out.output = std::move(sheet);
    else
        out.failure = writeFailureText(path, sheet->error());
    return out;
}

}  // namespace xfer
