#include "lm_dataxfer/TransferRun.h"

#include "addressbook/basSqlField.h"
#include "lm_dataxfer/ErrorFile.h"
#include "lm_dataxfer/SourceOpening.h"
#include "lm_dataxfer/TransferSession.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/sources/SourceReader.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace xfer {

namespace {

const QColor kHeldRed(255, 0, 0);
const QColor kHeldTogether(0, 125, 255);
constexpr int kHeldMarkColumnTwips = 500;

// A record's cell; a field past the cells its line holds is Null.
QString valueAt(const std::vector<QString>& cells, int column) {
    return column >= 0 && size_t(column) < cells.size() ? cells[size_t(column)] : QString();
}

}  // namespace

TransferRun::TransferRun(TransferSession& session, db::Connection& book, RunJob job, Callbacks callbacks)
    : session_(session), book_(book), job_(std::move(job)), callbacks_(std::move(callbacks)) {}

TransferRun::~TransferRun() = default;

qint64 TransferRun::valuesRead() const {
    qint64 values = valuesReleased_;
    for (const auto& r : readers_) values += r->valuesRead();
    return values;
}

TransferRun::Outcome TransferRun::run() {
    ErrorReported = false;
    RecordsRead = 0;
    RunFinished = false;
    runningNo_ = 0;
    cuts_ = 0;
    session_.ErrorFilePath = job_.errorFilePath;
    session_.ErrorFileName = job_.errorFileName;
    map_ = get_external_data_header(job_.mapping);
    keySeeds_[0] = size_t(QRandomGenerator::system()->generate64());
    keySeeds_[1] = size_t(QRandomGenerator::system()->generate64());
    const Outcome outcome = job_.mode == MergeMode ? Start_Merge() : Start_Import();
    // The readers hold their text files open: let go once the run is over, so that no window finds them in
    // use.
    for (const auto& r : readers_) valuesReleased_ += r->valuesRead();
    readers_.clear();
    tables_.clear();
    return outcome;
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
        // A large book takes a while: the window is served meanwhile, and its Stop ends the load.
        keysUsable_ = bookKeys_.load(book_, ids, keyAttrs_, [this] {
            serve(true);
            return !stopRequested_;
        });
    } catch (const db::Error&) {
    }
}

TransferRun::Outcome TransferRun::Start_Merge() {
    merge_ = std::make_shared<MergeLists>();
    const int mapped = map_.MappedCount();
    merge_->heldRecords.setColumnCount(mapped + 2);
    merge_->heldRecords.setHeader(map_.IncomingHeader);
    merge_->addedRecords.setColumnCount(mapped + 3);
    merge_->addedRecords.setHeader(QStringList{QString()} + map_.IncomingHeader);
    try {
        db::Recordset columns = book_.query(u"select * from address where address_no is null"_s);
        QStringList header{QString()};
        MappingData fieldList;
        fieldList.VS_Fields = job_.fields;
        for (int i = 1; i < columns.fieldCount(); ++i) {
            const int f = fieldList.fieldRowOf(columns.fieldName(i));
            header << (f >= 0 ? job_.fields[size_t(f)].name : QString());
        }
        merge_->candidates.setColumnCount(columns.fieldCount());
        merge_->candidates.setHeader(header);
    } catch (const db::Error& e) {
        return fail(e.message());
    }
    if (const std::optional<Outcome> ended = readInTransaction()) return *ended;
    if (const Pass written = single_merge(); written != Pass::Done)
        return written == Pass::Changed ? sourceChanged() : fail(writer_->lastError());
    merge_->heldMarkColumnWidth = kHeldMarkColumnTwips;
    merge_->heldRecords.setBackColor(QColor(255, 255, 224));
    const Outcome o = complete(u"マージ作業が完成されました。"_s);
    merge_->heldRunningNoHidden = true;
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
    for (int r = 0; r < import_->heldRecords.rows(); ++r) import_->heldRecords.setRowColor(r, kHeldRed);
    if (const Pass written = single_import(); written != Pass::Done)
        return written == Pass::Changed ? sourceChanged() : fail(writer_->lastError());
    QStringList title{QString(), u"結果"_s};
    for (int c = 1; c + 1 < gridColumns_; ++c) title << u"カラム."_s + QString::number(c);
    import_->heldRecords.setHeader(title);
    import_->heldCheckColumn = true;
    import_->heldRecords.setCheckColumn(0);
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
    writer_ = std::make_unique<AddressWriter>(book_, job_.mapping, job_.fields);
    try {
        book_.beginTrans();
    } catch (const db::Error& e) {
        return fail(e.message());
    }
    loadKeys();  // inside the transaction: the keys are the book's as the run writes it
    if (stopRequested_) return cancel();
    RunActive = true;
    const Pass read = readSources();
    if (read == Pass::Stopped) return cancel();
    if (read == Pass::Changed) return sourceChanged();
    return std::nullopt;
}

TransferRun::Pass TransferRun::readSources() {
    for (const QString& path : job_.sources) {
        if (path.isEmpty()) continue;
        if (callbacks_.source) callbacks_.source(path);
        auto reader = std::make_unique<sources::SourceReader>();
        // A file listed twice is held open by the run's reader of it already: not in use by anyone else.
        int own = 0;
        const QString file = QFileInfo(path).canonicalFilePath();
        for (const auto& r : readers_)
            if (!r->isWorkbook() && !file.isEmpty() && QFileInfo(r->path()).canonicalFilePath() == file) ++own;
        try {
            // Every pass reads the file the scan opened, whatever comes to its path meanwhile. A large file's scan
            // takes a while: the window is served meanwhile (a Stop then counts at the first record).
            open_source(path, *reader, sources::FileHold::KeepOpen, own, [this] { serve(true); });
        } catch (const sources::SourceError& e) {
            // Written while it was opened (a workbook saved in place, a text written during its scan): what was
            // read of it is of no one version, and the run stops as for a change found later.
            if (e.reason() == sources::SourceError::Reason::Changed) {
                changeText_ = sourceFailureText(path, e);
                return Pass::Changed;
            }
            unreadable_ << path;
            unreadableLines_ << path + u": "_s + sourceFailureReason(path, e);
            continue;
        }
        // Emptied or cut to its first lines since a window read it, or written through a mapping: a save going
        // on, not the source the user chose and was shown.
        if (const sources::SourceSight* shown = job_.sourceSights.find(path)) {
            try {
                reader->checkSince(*shown);
            } catch (const sources::SourceError& e) {
                changeText_ = sourceFailureText(path, e) + u"\n保存が終わってから、ファイルのﾁｪｯｸで読み込み直して実行してください。"_s;
                return Pass::Changed;
            }
        }
        readers_.push_back(std::move(reader));
        sources::SourceReader& r = *readers_.back();
        if (!r.isWorkbook()) {
            tables_.push_back({readers_.size() - 1, QString(), job_.headerFlags.hasHeader(path, r.recordSource())});
            if (const Pass read = readTable(r, tables_.back().hasHeader, true); read != Pass::Done) return read;
            if (!asScanned(r)) return Pass::Changed;
            continue;
        }
        for (const QString& sheet : r.tableNames()) {
            r.setRecordSource(sheet);
            const qint64 records = r.recordCount();
            const bool empty = r.fieldCount() == 1 && (job_.mode == MergeMode ? records == 1 : records <= 1);
            if (empty) continue;
            tables_.push_back({readers_.size() - 1, sheet, job_.headerFlags.hasHeader(path, sheet)});
            if (const Pass read = readTable(r, tables_.back().hasHeader, true); read != Pass::Done) return read;
        }
    }
    // Only the hashes that occur twice or more are kept for the second pass.
    std::sort(keyHashes_.begin(), keyHashes_.end());
    size_t kept = 0;
    repeatedRecords_ = 0;
    for (size_t i = 0; i < keyHashes_.size();) {
        size_t same = i + 1;
        while (same < keyHashes_.size() && keyHashes_[same] == keyHashes_[i]) ++same;
        if (same - i > 1) {
            keyHashes_[kept++] = keyHashes_[i];
            repeatedRecords_ += same - i;
        }
        i = same;
    }
    keyHashes_.resize(kept);
    keyHashes_.shrink_to_fit();
    return Pass::Done;
}

bool TransferRun::asScanned(const sources::SourceReader& reader) {
    try {
        reader.checkUnchanged();
        return true;
    } catch (const sources::SourceError& e) {
        changeText_ = sourceFailureText(reader.path(), e);
        return false;
    }
}

bool TransferRun::allAsScanned() {
    for (const auto& r : readers_)
        if (!asScanned(*r)) return false;
    return true;
}

void TransferRun::readCells(const sources::SourceReader& reader, bool namesLine, std::vector<QString>& cells) {
    const int held = namesLine ? reader.fieldCount() : reader.heldFieldCount();
    cells.resize(size_t(held));
    for (int f = 0; f < held; ++f) {
        if (namesLine)
            cells[size_t(f)] = source_column_name(reader, f + 1);
        else
            reader.readText(f, cells[size_t(f)]);  // into the field's string: little is allocated
    }
}

// Without a names line the reader has taken the first line for the column names: that line is the
// source's first record, its empty or made-up names empty values.
TransferRun::Pass TransferRun::readTable(sources::SourceReader& reader, bool hasHeader, bool firstPass) {
    if (firstPass) {
        progress_.maximum = reader.recordCount();
        progress_.value = 0;
        showProgress();
    }
    const int fields = reader.fieldCount();
    if (import_) {
        if (firstPass) {
            gridColumns_ = std::max(gridColumns_, fields + 2);
            import_->heldRecords.setColumnCount(gridColumns_);
        }
        if (hasHeader && reader.recordCount() == 0) return Pass::Done;
    }
    tableFields_ = fields;
    bool firstRow = !hasHeader;
    reader.moveFirst();
    // A record's cells up to the last field its line or row holds: the fields after it are Null, so a wide
    // header over short lines costs each line only its own values.
    std::vector<QString> cells;
    while (firstRow || !reader.eof()) {
        if (firstPass) {
            ++RecordsRead;
            serve(true);
            if (!RunActive) return Pass::Stopped;
            ++progress_.value;
            progress_.recordsRead = RecordsRead;
            showProgress();
            ++runningNo_;
        } else {
            serve(false);
        }
        readCells(reader, firstRow, cells);
        // A record read after its file changed may be cut short or blank: never used.
        if (reader.changed() && !asScanned(reader)) return Pass::Changed;
        if (merge_)
            firstPass ? classifyForMerge(cells) : writeForMerge(cells);
        else
            firstPass ? classifyForImport(cells) : writeForImport(cells);
        if (!firstPass) ++recordPlace_;
        if (firstRow)
            firstRow = false;
        else
            reader.moveNext();
    }
    return Pass::Done;
}

const std::vector<int>* TransferRun::candidates(const std::vector<QString>& cells) const {
    if (!keysUsable_) return nullptr;
    std::vector<QVariant>& values = keyValues_;
    values.clear();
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
        candidateRows_.insert(addressNo, merge_->candidates.rows());
        merge_->candidates.addRow(row);
        return true;
    } catch (const db::Error&) {
        return false;
    }
}

// The key cells of a record to write, hashed: equal cells (as text) give equal hashes.
quint64 TransferRun::keyHash(const std::vector<QString>& cells, size_t seed) const {
    size_t h = seed;
    for (int c : map_.keyColumns) {
        const QString v = valueAt(cells, c);
        h = qHash(QStringView(v), h) ^ (h * 31 + size_t(v.size()));
    }
    return quint64(h);
}

bool TransferRun::repeatedKey(quint64 hash) const { return std::binary_search(keyHashes_.begin(), keyHashes_.end(), hash); }

void TransferRun::holdRepeated(const std::vector<QString>& cells, quint64 hash, int addressNo) {
    if (repeated_.empty()) repeated_.reserve(repeatedRecords_);
    repeated_.push_back({{hash, keyHash(cells, keySeeds_[1])}, recordPlace_});
    if (merge_) {
        if (repeatedAddresses_.empty()) repeatedAddresses_.reserve(repeatedRecords_);
        repeatedAddresses_.push_back(addressNo);
    }
}

QStringList TransferRun::mappedValues(const std::vector<QString>& cells) const {
    QStringList values;
    for (int column : map_.MappedColumns) values << valueAt(cells, column);
    return values;
}

// First pass: records held back are listed; of a record with one candidate only its key hash is kept.
void TransferRun::classifyForMerge(const std::vector<QString>& cells) {
    if (map_.keys.empty()) return;
    const std::vector<int>* found = candidates(cells);
    QString mark = u"未"_s;  // also when the look-up failed: the user settles the record
    if (found && found->size() == 1) {
        keyHashes_.push_back(keyHash(cells, keySeeds_[0]));
        return;
    }
    if (found && found->size() > 1) {
        bool all = true;
        for (int a : *found) all = addCandidate(a) && all;
        if (all) mark = u"重"_s;
    }
    merge_->heldRecords.addRow(QStringList{mark} + mappedValues(cells) + QStringList{QString::number(runningNo_)});
}

void TransferRun::classifyForImport(const std::vector<QString>& cells) {
    if (map_.keys.empty()) return;
    const std::vector<int>* found = candidates(cells);
    const bool held = !found || !found->empty();  // a failed look-up holds the record back
    if (!held) {
        qsizetype chars = 0;
        for (const QString& c : cells) chars += c.size();
        if (chars >= 2) keyHashes_.push_back(keyHash(cells, keySeeds_[0]));
        return;
    }
    QStringList row{u"0"_s, u"重"_s};
    for (const QString& c : cells) row << c;
    import_->heldRecords.addRow(row, tableFields_ + 2);  // the fields past the line's own are empty
}

// Second pass: a record with one candidate is merged unless its key hash repeats.
void TransferRun::writeForMerge(const std::vector<QString>& cells) {
    if (map_.keys.empty()) return;
    const std::vector<int>* found = candidates(cells);
    if (!found || found->empty()) return;
    if (found->size() > 1) {
        for (int a : *found) visitCandidate(a);
        return;
    }
    const int a = found->front();
    if (const quint64 hash = keyHash(cells, keySeeds_[0]); repeatedKey(hash)) {
        addCandidate(a);
        visitCandidate(a);
        holdRepeated(cells, hash, a);
        return;
    }
    execute_merge(a, cells);
}

void TransferRun::writeForImport(const std::vector<QString>& cells) {
    if (map_.keys.empty()) return;
    const std::vector<int>* found = candidates(cells);
    if (!found || !found->empty()) return;
    qsizetype chars = 0;
    for (const QString& c : cells) chars += c.size();
    if (chars < 2) return;
    if (const quint64 hash = keyHash(cells, keySeeds_[0]); repeatedKey(hash)) {
        holdRepeated(cells, hash, 0);
        return;
    }
    ++AddressCounter;
    execute_insert(cells);
}

// The candidate list keeps the order in which the records first name its addresses.
void TransferRun::visitCandidate(int addressNo) {
    if (!candidateRows_.contains(addressNo) || candidateSeen_.contains(addressNo)) return;
    candidateSeen_.insert(addressNo);
    candidateOrder_.push_back(addressNo);
}

// Records whose key cells are equal as text to those of another record, across all sources of the run,
// are held back; one that only shares the first hash is written. Each is read again where it was found, in
// the order the run read them: forward through each table.
TransferRun::Pass TransferRun::settleRepeated() {
    const size_t n = repeated_.size();
    std::vector<bool> held(n, false);
    size_t heldCount = 0;
    {
        std::vector<quint32> order(n);
        std::iota(order.begin(), order.end(), quint32(0));
        const auto keyOf = [this](quint32 k) { return std::pair(repeated_[k].key[0], repeated_[k].key[1]); };
        std::sort(order.begin(), order.end(), [&](quint32 a, quint32 b) { return keyOf(a) < keyOf(b); });
        for (size_t i = 0; i < n;) {
            size_t same = i + 1;
            while (same < n && keyOf(order[same]) == keyOf(order[i])) ++same;
            if (same - i > 1)
                for (size_t k = i; k < same; ++k) held[order[k]] = true;
            heldCount += same - i > 1 ? same - i : 0;
            i = same;
        }
    }
    std::vector<quint64> places(n);
    for (size_t k = 0; k < n; ++k) places[k] = repeated_[k].place;
    std::vector<Repeated>().swap(repeated_);
    RowListModel& list = merge_ ? merge_->heldRecords : import_->heldRecords;
    list.reserve(list.rows() + int(heldCount));

    std::vector<QString> cells;
    size_t table = 0, chosen = tables_.size();
    for (size_t k = 0; k < n; ++k) {
        while (table + 1 < tables_.size() && tables_[table + 1].firstPlace <= places[k]) ++table;
        const TableRead& t = tables_[table];
        sources::SourceReader& reader = *readers_[t.reader];
        if (table != chosen && !t.sheet.isEmpty()) reader.setRecordSource(t.sheet);
        chosen = table;
        // Without a names line, the table's first record is that line.
        const qint64 position = qint64(places[k] - t.firstPlace) - (t.hasHeader ? 0 : 1);
        reader.moveTo(position);
        readCells(reader, position < 0, cells);
        if (reader.changed() && !asScanned(reader)) return Pass::Changed;
        serve(false);
        if (merge_) {
            if (held[k])
                merge_->heldRecords.addRow(QStringList{u"重"_s} + mappedValues(cells));
            else
                execute_merge(repeatedAddresses_[k], cells);
        } else if (held[k]) {
            QStringList row{u"0"_s, u"イン"_s};
            for (const QString& c : cells) row << c;
            import_->heldRecords.addRow(row, gridColumns_, kHeldTogether);
        } else {
            ++AddressCounter;
            execute_insert(cells);
        }
        if (book_.transactionLost()) return Pass::BookLost;
    }
    std::vector<int>().swap(repeatedAddresses_);
    return Pass::Done;
}

// The candidates in the order the records name their addresses, without those the run merged into.
void TransferRun::orderCandidates() {
    std::sort(merged_.begin(), merged_.end());
    RowListModel& candidates = merge_->candidates;
    std::vector<QStringList> rows;
    std::vector<bool> placed(size_t(candidates.rows()), false);
    auto take = [&](int row) {
        if (placed[size_t(row)]) return;
        placed[size_t(row)] = true;
        if (!std::binary_search(merged_.begin(), merged_.end(), candidates.cell(row, 0).toInt()))
            rows.push_back(candidates.row(row));
    };
    for (int a : candidateOrder_) take(candidateRows_.value(a));
    for (int r = 0; r < candidates.rows(); ++r) take(r);
    candidates.clear();
    candidateRows_.clear();
    for (QStringList& row : rows) {
        candidateRows_.insert(row.value(0).toInt(), candidates.rows());
        candidates.addRow(std::move(row));
    }
}

// The second pass and the records read again for their repeated keys, each source looked at before and
// after: what the first pass found must be what is written.
TransferRun::Pass TransferRun::writePass() {
    if (!allAsScanned()) return Pass::Changed;
    recordPlace_ = 0;
    for (TableRead& t : tables_) {
        t.firstPlace = recordPlace_;
        sources::SourceReader& reader = *readers_[t.reader];
        if (!t.sheet.isEmpty()) reader.setRecordSource(t.sheet);
        if (readTable(reader, t.hasHeader, false) == Pass::Changed) return Pass::Changed;
        if (book_.transactionLost()) return Pass::BookLost;
    }
    if (!allAsScanned()) return Pass::Changed;
    if (const Pass settled = settleRepeated(); settled != Pass::Done) return settled;
    if (book_.transactionLost()) return Pass::BookLost;
    return allAsScanned() ? Pass::Done : Pass::Changed;
}

TransferRun::Pass TransferRun::single_merge() {
    const Pass written = writePass();
    if (written == Pass::Done) orderCandidates();
    return written;
}

TransferRun::Pass TransferRun::single_import() { return writePass(); }

// The writer reads each mapping row's source column; the error line is made only for a record that needs one.
void TransferRun::execute_merge(int addressNo, const std::vector<QString>& cells) {
    settle(writer_->mergeAddress(addressNo, cells), [&] { return mappedValues(cells); });
    merged_.push_back(addressNo);
    afterWrite();
}

void TransferRun::execute_insert(const std::vector<QString>& cells) {
    settle(writer_->insertAddress(int(AddressCounter), cells), [&] {
        QStringList errorValues;
        for (const QString& c : cells) errorValues << c;
        while (errorValues.size() < gridColumns_ - 2) errorValues << QString();
        return errorValues;
    });
    afterWrite();
}

void TransferRun::afterWrite() {
    if (progress_.value < progress_.maximum) ++progress_.value;
    showProgress();
    serve(false);
}

// A record that could not be stored goes to the error data file; the message says so once per run.
void TransferRun::settle(AddressWriter::Result result, const std::function<QStringList()>& errorValues) {
    if (result == AddressWriter::Result::Written) cuts_ += writer_->lastCuts();
    if (result == AddressWriter::Result::Written || result == AddressWriter::Result::Nothing) return;
    if (result == AddressWriter::Result::Rejected)
        ++rejected_;
    else
        ++refused_;
    bool replaced = false;
    if (!create_error_file(job_.errorFilePath) ||
        !append_error_line(job_.errorFilePath, errorLine(errorValues()), &replaced)) {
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

// A source changed while the run read it: what was read of it may be cut short, blank or of two texts. Nothing
// of the run is kept, nor listed for the manual screens, and the message names the file and what changed.
TransferRun::Outcome TransferRun::sourceChanged() {
    if (book_.transactionLevel() > 0) {
        try {
            book_.rollbackTrans();
        } catch (const db::Error&) {  // released with the connection all the same
        }
    }
    RunActive = false;
    RunFinished = true;
    cuts_ = 0;
    if (merge_) {
        merge_->heldRecords.clear();
        merge_->candidates.clear();
    }
    if (import_) import_->heldRecords.clear();
    if (callbacks_.message) callbacks_.message(changeText_ + u"\nトランザクションは取消しされた。"_s, forms::Icon::Critical);
    return Outcome::Changed;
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
    session_.SourceFiles.clear();
    session_.sourceSights.clear();
    session_.SourceCount = 0;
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
    if (!unreadable_.isEmpty()) text += u"\n読み込めなかったファイル：\n"_s + unreadableLines_.join(u'\n');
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
