#include "lm_dataxfer/TransferRun.h"

#include "addressbook/basSqlField.h"
#include "lm_dataxfer/ErrorFile.h"
#include "lm_dataxfer/LibraryState.h"
#include "lm_dataxfer/SourceOpening.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/sources/SourceReader.h"

using namespace Qt::StringLiterals;

namespace xfer {

namespace {

const QColor kHeldRed(255, 0, 0);
const QColor kHeldTogether(0, 125, 255);
constexpr int kFg2Column0Twips = 500;

QStringList cellsFrom(const RowListModel& list, int row, int first) {
    QStringList out;
    for (int c = first; c < list.columns(); ++c) out << list.cell(row, c);
    return out;
}

QString valueAt(const std::vector<QString>& cells, int column) {
    return column >= 0 && size_t(column) < cells.size() ? cells[size_t(column)] : QString();
}

}  // namespace

TransferRun::TransferRun(db::Connection& book, RunJob job, Callbacks callbacks)
    : book_(book), job_(std::move(job)), callbacks_(std::move(callbacks)) {}

TransferRun::~TransferRun() = default;

TransferRun::Outcome TransferRun::run() {
    ErrorReported = false;
    RecordsRead = 0;
    RunFinished = false;
    runningNo_ = 0;
    cuts_ = 0;
    state().ErrorFilePath = job_.errorFilePath;
    state().ErrorFileName = job_.errorFileName;
    map_ = get_external_data_header(job_.mapping);
    return job_.mode == MergeMode ? Start_Merge() : Start_Import();
}

// Key look-ups need every key id to be a field of the book with its type; otherwise each look-up
// fails and the record is held back.
void TransferRun::loadKeys() {
    keysUsable_ = false;
    try {
        const QSet<QString> bookIds = basSqlField::FieldIdSet(book_);
        QStringList ids;
        keyAttrs_.clear();
        for (const KeyField& k : map_.keys) {
            auto f = std::find_if(job_.fields.begin(), job_.fields.end(),
                                  [&](const FieldRow& r) { return r.id.compare(k.fieldId, Qt::CaseInsensitive) == 0; });
            if (!basSqlField::IsBookField(bookIds, k.fieldId) || f == job_.fields.end()) return;
            ids << k.fieldId;
            keyAttrs_ << f->attr;
        }
        bookKeys_.load(book_, ids, keyAttrs_);
        keysUsable_ = true;
    } catch (const db::Error&) {
    }
}

TransferRun::Outcome TransferRun::Start_Merge() {
    merge_ = std::make_shared<MergeLists>();
    const int mapped = map_.MappedCount();
    merge_->fg2.setColumnCount(mapped + 2);
    merge_->fg2.setHeader(map_.IncomingHeader);
    merge_->fg_tmp.setColumnCount(mapped + 1);
    merge_->fg3.setColumnCount(mapped + 3);
    merge_->fg3.setHeader(QStringList{QString()} + map_.IncomingHeader);
    try {
        db::Recordset columns = book_.query(u"select * from address where address_no is null"_s);
        QStringList header{QString()};
        MappingData fieldList;
        fieldList.VS_Fields = job_.fields;
        for (int i = 1; i < columns.fieldCount(); ++i) {
            const int f = fieldList.fieldRowOf(columns.fieldName(i));
            header << (f >= 0 ? job_.fields[size_t(f)].name : QString());
        }
        merge_->fg1.setColumnCount(columns.fieldCount());
        merge_->fg1.setHeader(header);
    } catch (const db::Error& e) {
        return fail(e.message());
    }
    if (const std::optional<Outcome> ended = readInTransaction()) return *ended;
    if (!single_merge()) return fail(writer_->lastError());
    merge_->fg2Column0Width = kFg2Column0Twips;
    merge_->fg2.setBackColor(QColor(255, 255, 224));
    const Outcome o = complete(u"マージ作業が完成されました。"_s);
    merge_->fg2LastColumnHidden = true;
    return o;
}

TransferRun::Outcome TransferRun::Start_Import() {
    import_ = std::make_shared<ImportLists>();
    gridColumns_ = 0;
    try {
        AddressCounter = readAddressCounter(book_);
    } catch (const db::Error& e) {
        return fail(e.message());
    }
    if (const std::optional<Outcome> ended = readInTransaction()) return *ended;
    for (int r = 0; r < import_->fg.rows(); ++r) import_->fg.setRowColor(r, kHeldRed);
    if (!single_import()) return fail(writer_->lastError());
    QStringList title{QString(), u"結果"_s};
    for (int c = 1; c + 1 < gridColumns_; ++c) title << u"カラム."_s + QString::number(c);
    import_->fg.setHeader(title);
    import_->fg_tmp.setHeader(title);
    import_->fgCheckColumn = true;
    import_->fg.setCheckColumn(0);
    try {
        book_.execute(u"update seqno set address=?"_s, {AddressCounter});
    } catch (const db::Error& e) {
        return fail(e.message());
    }
    const Outcome o = complete(u"インポート作業が完成されました"_s);
    RunFinished = true;
    return o;
}

// Begins the run's one transaction and reads every source; an outcome when the run ended there.
std::optional<TransferRun::Outcome> TransferRun::readInTransaction() {
    loadKeys();
    writer_ = std::make_unique<AddressWriter>(book_, job_.mapping, job_.fields);
    try {
        book_.beginTrans();
    } catch (const db::Error& e) {
        return fail(e.message());
    }
    RunActive = !stopRequested_;
    if (!readSources()) return cancel();
    return std::nullopt;
}

bool TransferRun::readSources() {
    for (const QString& path : job_.sources) {
        if (path.isEmpty()) continue;
        if (callbacks_.source) callbacks_.source(path);
        sources::SourceReader reader;
        try {
            open_source(path, reader);
        } catch (const sources::SourceError&) {
            unreadable_ << path;
            continue;
        }
        if (!reader.isWorkbook()) {
            if (!readTable(reader, job_.headerFlags.hasHeader(path, reader.recordSource()))) return false;
            continue;
        }
        for (const QString& sheet : reader.tableNames()) {
            reader.setRecordSource(sheet);
            const qint64 records = reader.recordCount();
            const bool empty = reader.fieldCount() == 1 && (job_.mode == MergeMode ? records == 1 : records <= 1);
            if (empty) continue;
            if (!readTable(reader, job_.headerFlags.hasHeader(path, sheet))) return false;
        }
    }
    return true;
}

// Without a names line the reader has taken the first line for the column names: that line is the
// source's first record, its empty or made-up names empty values.
bool TransferRun::readTable(sources::SourceReader& reader, bool hasHeader) {
    progress_.maximum = reader.recordCount();
    progress_.value = 0;
    showProgress();
    const int fields = reader.fieldCount();
    if (import_) {
        gridColumns_ = std::max(gridColumns_, fields + 2);
        import_->fg.setColumnCount(gridColumns_);
        import_->fg_tmp.setColumnCount(gridColumns_);
        if (hasHeader && reader.recordCount() == 0) return true;
    }
    bool firstRow = !hasHeader;
    reader.moveFirst();
    std::vector<QString> cells(static_cast<size_t>(fields));
    while (firstRow || !reader.eof()) {
        ++RecordsRead;
        serve(true);
        if (!RunActive) return false;
        ++progress_.value;
        progress_.recordsRead = RecordsRead;
        showProgress();
        ++runningNo_;
        for (int f = 0; f < fields; ++f)
            cells[size_t(f)] = firstRow ? source_column_name(reader, f + 1) : sources::valueText(reader.value(f));
        if (merge_)
            classifyForMerge(cells);
        else
            classifyForImport(cells);
        if (firstRow)
            firstRow = false;
        else
            reader.moveNext();
    }
    return true;
}

const std::vector<int>* TransferRun::candidates(const std::vector<QString>& cells) const {
    if (!keysUsable_) return nullptr;
    std::vector<QVariant> values;
    values.reserve(map_.keys.size());
    for (size_t i = 0; i < map_.keys.size(); ++i) {
        const std::optional<QVariant> v = keyValue(valueAt(cells, map_.keys[i].sourceColumn), keyAttrs_[qsizetype(i)]);
        if (!v) {  // a value the field's type cannot hold: no address has it
            static const std::vector<int> none;
            return &none;
        }
        values.push_back(*v);
    }
    return &bookKeys_.find(values);
}

bool TransferRun::addCandidate(int addressNo) {
    if (candidateRows_.contains(addressNo)) return true;
    try {
        db::Recordset rs = book_.query(u"select * from address where address_no=?"_s, {addressNo});
        if (rs.eof()) return false;
        QStringList row;
        for (int i = 0; i < rs.fieldCount(); ++i) row << db::valueText(rs.value(i));
        candidateRows_.insert(addressNo, merge_->fg1.rows());
        merge_->fg1.addRow(row);
        return true;
    } catch (const db::Error&) {
        return false;
    }
}

void TransferRun::classifyForMerge(const std::vector<QString>& cells) {
    if (map_.keys.empty()) return;
    QStringList values;
    for (int column : map_.MappedColumns) values << valueAt(cells, column);
    const std::vector<int>* found = candidates(cells);
    QString mark = u"未"_s;  // also when the look-up failed: the user settles the record
    if (found && found->size() == 1) {
        if (addCandidate(found->front())) {
            merge_->fg_tmp.addRow(QStringList{QString::number(found->front())} + values);
            return;
        }
    } else if (found && found->size() > 1) {
        bool all = true;
        for (int a : *found) all = addCandidate(a) && all;
        if (all) mark = u"重"_s;
    }
    merge_->fg2.addRow(QStringList{mark} + values + QStringList{QString::number(runningNo_)});
}

void TransferRun::classifyForImport(const std::vector<QString>& cells) {
    if (map_.keys.empty()) return;
    const std::vector<int>* found = candidates(cells);
    const bool held = !found || !found->empty();  // a failed look-up holds the record back
    QStringList row{u"0"_s, held ? u"重"_s : u"イン"_s};
    qsizetype chars = 0;
    for (const QString& c : cells) {
        row << c;
        chars += c.size();
    }
    if (held)
        import_->fg.addRow(row);
    else if (chars >= 2)
        import_->fg_tmp.addRow(row);
}

// Rows whose key cells are equal as text to those of another row, across all sources of the run.
std::vector<bool> TransferRun::heldRows(const RowListModel& list, const std::vector<int>& keyColumns) const {
    std::vector<bool> held(size_t(list.rows()), false);
    if (keyColumns.empty()) return held;
    QHash<QStringList, int> seen;
    std::vector<QStringList> keys(held.size());
    for (int r = 0; r < list.rows(); ++r) {
        for (int c : keyColumns) keys[size_t(r)] << list.cell(r, c);
        ++seen[keys[size_t(r)]];
    }
    for (size_t r = 0; r < held.size(); ++r) held[r] = seen.value(keys[r]) > 1;
    return held;
}

bool TransferRun::single_merge() {
    const std::vector<bool> held = heldRows(merge_->fg_tmp, map_.keyPositions);
    candidateRemoved_.assign(size_t(merge_->fg1.rows()), false);
    for (int r = 0; r < merge_->fg_tmp.rows(); ++r) {
        if (held[size_t(r)]) {
            merge_->fg2.addRow(QStringList{u"重"_s} + cellsFrom(merge_->fg_tmp, r, 1));
            continue;
        }
        execute_merge(r);
        if (book_.transactionLost()) return false;
        if (progress_.value < progress_.maximum) ++progress_.value;
        showProgress();
        serve(false);
    }
    merge_->fg1.removeFlagged(candidateRemoved_);
    return true;
}

bool TransferRun::single_import() {
    std::vector<int> keyColumns;
    for (int c : map_.keyColumns) keyColumns.push_back(c + 2);
    const std::vector<bool> held = heldRows(import_->fg_tmp, keyColumns);
    for (int r = 0; r < import_->fg_tmp.rows(); ++r) {
        if (held[size_t(r)]) {
            import_->fg.addRow(QStringList{u"0"_s} + cellsFrom(import_->fg_tmp, r, 1), kHeldTogether);
            continue;
        }
        ++AddressCounter;
        execute_insert(r);
        if (book_.transactionLost()) return false;
        if (progress_.value < progress_.maximum) ++progress_.value;
        showProgress();
        serve(false);
    }
    return true;
}

void TransferRun::execute_merge(int row) {
    const RowListModel& tmp = merge_->fg_tmp;
    const int addressNo = tmp.cell(row, 0).toInt();
    std::vector<QString> values(job_.mapping.size());
    for (size_t k = 0; k < map_.MappedColumns.size(); ++k)
        values[size_t(map_.MappedColumns[k])] = tmp.cell(row, int(k) + 1);
    settle(writer_->mergeAddress(addressNo, values), cellsFrom(tmp, row, 1));
    const auto at = candidateRows_.constFind(addressNo);
    if (at != candidateRows_.cend()) candidateRemoved_[size_t(*at)] = true;
}

void TransferRun::execute_insert(int row) {
    const RowListModel& tmp = import_->fg_tmp;
    std::vector<QString> values(job_.mapping.size());
    for (size_t i = 0; i < values.size(); ++i) values[i] = tmp.cell(row, int(i) + 2);
    settle(writer_->insertAddress(int(AddressCounter), values), cellsFrom(tmp, row, 2));
}

// A record that could not be stored goes to the error data file; the message says so once per run.
void TransferRun::settle(AddressWriter::Result result, const QStringList& errorValues) {
    if (result == AddressWriter::Result::Written) cuts_ += writer_->lastCuts();
    if (result == AddressWriter::Result::Written || result == AddressWriter::Result::Nothing) return;
    if (result == AddressWriter::Result::Rejected)
        ++rejected_;
    else
        ++refused_;
    bool replaced = false;
    if (!create_error_file(job_.errorFilePath) || !append_error_line(errorLine(errorValues), &replaced)) {
        ++lostLines_;
        return;
    }
    if (replaced) ++replacedLines_;
    if (!ErrorReported) {
        ErrorReported = true;
        if (callbacks_.message)
            callbacks_.message(u"処理中にエラーが発生しました。エラーデータは、1%としてデータフォルダに出力されました。"_s.replace(
                                   u"1%"_s, job_.errorFileName),
                               forms::Icon::None);
    }
}

TransferRun::Outcome TransferRun::cancel() {
    try {
        book_.rollbackTrans();
    } catch (const db::Error&) {  // released with the connection all the same
    }
    RunActive = false;
    RunFinished = true;
    cuts_ = 0;  // nothing of the run was stored
    if (callbacks_.message) callbacks_.message(u"トランザクションは取消しされた。"_s, forms::Icon::Information);
    return Outcome::Stopped;
}

TransferRun::Outcome TransferRun::fail(const QString& reason) {
    if (book_.transactionLevel() > 0) {
        try {
            book_.rollbackTrans();
        } catch (const db::Error&) {
        }
    }
    RunActive = false;
    RunFinished = true;
    cuts_ = 0;  // nothing of the run was stored
    if (callbacks_.message)
        callbacks_.message(u"データベースに書き込めませんでした。トランザクションは取消しされた。\n"_s + reason,
                           forms::Icon::Critical);
    return Outcome::Failed;
}

// Commits; the end message names every record the run could not store, instead of calling the work
// complete.
TransferRun::Outcome TransferRun::complete(const QString& done) {
    try {
        book_.commitTrans();
    } catch (const db::Error& e) {
        return fail(e.message());
    }
    RunActive = false;
    state().SourceFiles.clear();
    state().SourceCount = 0;
    progress_.value = progress_.maximum;
    showProgress();
    if (!callbacks_.message) return Outcome::Completed;
    const QString cuts = cuts_ > 0 ? u"\n"_s + cutValuesLine(cuts_) : QString();
    if (refused_ == 0 && lostLines_ == 0 && replacedLines_ == 0 && unreadable_.isEmpty()) {
        callbacks_.message(done + cuts, forms::Icon::Information);
        return Outcome::Completed;
    }
    const QString work = merge_ ? u"マージ作業"_s : u"インポート作業"_s;
    QString text = work + u"は終了しましたが、書き込めなかったデータがあります。"_s;
    if (!unreadable_.isEmpty()) text += u"\n読み込めなかったファイル：\n"_s + unreadable_.join(u'\n');
    if (refused_ > 0)
        text += u"\nデータベースが受け付けなかったレコード：%1件（エラーデータ %2）"_s.arg(refused_).arg(job_.errorFileName);
    if (lostLines_ > 0) text += u"\nエラーデータに出力できなかったレコード：%1件"_s.arg(lostLines_);
    if (replacedLines_ > 0)
        text += u"\nShift-JIS（CP932）で書けない文字を「?」としてエラーデータに出力したレコード：%1件"_s.arg(replacedLines_);
    callbacks_.message(text + cuts, forms::Icon::Exclamation);
    return Outcome::Completed;
}

void TransferRun::serve(bool input) {
    if (!callbacks_.serve) return;
    if (lastServe_.isValid() && lastServe_.elapsed() < serveEveryMs_) return;
    callbacks_.serve(input);
    lastServe_.start();
}

void TransferRun::showProgress() {
    if (callbacks_.progress) callbacks_.progress(progress_);
}

}  // namespace xfer
