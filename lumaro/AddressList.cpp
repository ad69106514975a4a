#include "lumaro/AddressList.h"

#include "lumaro/NumberRuns.h"

#include "platform/db/Catalog.h"
#include "platform/db/Error.h"
#include "platform/db/KeyOrder.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

// A set of address numbers: a bit per number up to a bound, a hash beyond it.
class AddressNumbers {
public:
    void insert(int no) {
        if (no >= 0 && no < kBitsUpTo) {
            if (static_cast<size_t>(no) >= bits_.size()) bits_.resize(std::max<size_t>(static_cast<size_t>(no) + 1, bits_.size() * 2));
            bits_[static_cast<size_t>(no)] = true;
        } else {
            others_.insert(no);
        }
    }
    bool contains(int no) const {
        if (no >= 0 && no < kBitsUpTo) return static_cast<size_t>(no) < bits_.size() && bits_[static_cast<size_t>(no)];
        return others_.contains(no);
    }

private:
    static constexpr int kBitsUpTo = 1 << 26;  // 8 MiB of bits at most
    std::vector<bool> bits_;
    QSet<int> others_;
};

namespace {

const QString kFrom = u"FROM ADDRESS_INFO I LEFT JOIN ADDRESS A ON A.ADDRESS_NO = I.ADDRESS_NO"_s;

QList<int> numbers(db::Connection& c, const QString& sql, const db::Params& params = {}) {
    QList<int> out;
    for (db::Recordset rs = c.query(sql, params); !rs.eof(); rs.moveNext()) out << static_cast<int>(rs.integer(0));
    return out;
}

// Whether a number the grid shows (QVariant's own text of a double) may hold the text.
bool mayBeInNumber(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar ch) { return u"0123456789.e+-infa"_s.contains(ch); });
}

// Whether a value of a number, date or text column may hold the text at all: most columns are left out of
// most searches that way.
bool mayHold(const db::JetColumn& col, const QString& text) {
    const auto onlyOf = [&](const QString& chars) {
        return std::all_of(text.begin(), text.end(), [&](QChar ch) { return chars.contains(ch); });
    };
    switch (col.type) {
        case db::JetType::Long:
        case db::JetType::Counter:
            return onlyOf(u"0123456789-"_s);
        case db::JetType::Date:
            return onlyOf(u"0123456789/: "_s);
        case db::JetType::Text:
            return col.size <= 0 || text.toUcs4().size() <= col.size;
        default:
            return true;
    }
}

}  // namespace

void AddressList::dropSortIndexes(db::Connection& c) {
    // Earlier versions kept an index per sorted column and direction in the book; each slowed every later
    // write. Only those they made go: their names and definitions exactly, on ADDRESS (<ID>[ DESC], ADDRESS_NO),
    // named LM_SORT_<ID> ascending, LM_SORTD_<ID> or (for a while) LM_SORT_<ID>_DESC descending.
    static const QRegularExpression made(
        uR"re(^CREATE INDEX (?:IF NOT EXISTS )?"(LM_SORTD?_\w+)" ON ADDRESS \("(\w+)"( DESC)?, ADDRESS_NO\)$)re"_s);
    QStringList names;
    for (db::Recordset rs = c.query(u"SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'ADDRESS'"_s);
         !rs.eof(); rs.moveNext()) {
        const QRegularExpressionMatch m = made.match(rs.value(1).toString());
        if (!m.hasMatch() || m.captured(1) != rs.value(0).toString()) continue;
        const QString name = m.captured(1);
        const QString column = m.captured(2);
        const bool descending = !m.captured(3).isEmpty();
        const bool theirs = descending ? name == u"LM_SORTD_"_s + column || name == u"LM_SORT_"_s + column + u"_DESC"_s
                                       : name == u"LM_SORT_"_s + column;
        if (theirs) names << name;
    }
    try {
        for (const QString& name : names) c.execute(u"DROP INDEX \""_s + name + u"\""_s);
    } catch (const db::Error&) {
        // another program holds the book: dropped at a later opening
    }
}

AddressList::AddressList() = default;

AddressList::~AddressList() = default;

void AddressList::open(const QString& connectionString) {
    c_.open(connectionString);
    if (!c_.isReadOnly()) dropSortIndexes(c_);
    mapBook();
    refresh();
}

void AddressList::close() {
    c_.close();
    setRecordSource(QString());
    refresh();
}

void AddressList::setRecordSource(const QString& sql) {
    sql_ = sql;
    unsorted_ = sql;
    ordered_.clear();
    where_.clear();
    sortColumn_.clear();
    order_.clear();
    descending_ = false;
    known_ = false;
    // Only the main window's own header order is read by key; its text always ends the statement.
    static const QRegularExpression headerOrder(u"^(.*) ORDER BY A\\.\\[(\\w+)\\]( desc)?$"_s,
                                                QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = headerOrder.match(sql);
    if (m.hasMatch()) {
        unsorted_ = m.captured(1);
        ordered_ = sql + u", I.ADDRESS_NO"_s;
        sortColumn_ = m.captured(2);
        descending_ = !m.captured(3).isEmpty();
    }
    // The main window's sources: every address, or a condition set's WHERE.
    const QString prefix = u"SELECT * "_s + kFrom;
    if (!unsorted_.startsWith(prefix)) return;
    const QString rest = unsorted_.mid(prefix.size()).trimmed();
    if (!rest.isEmpty() && !rest.startsWith(u"WHERE "_s, Qt::CaseInsensitive)) return;
    where_ = rest;
    known_ = true;
    order_ = sortColumn_.isEmpty() ? u"I.rowid"_s
                                   : u"A.[%1]%2, I.ADDRESS_NO"_s.arg(sortColumn_, descending_ ? u" DESC"_s : QString());
}

void AddressList::forgetPages() {
    pages_.clear();
    recent_.clear();
}

void AddressList::refresh() {
    forgetPages();
    keys_.clear();
    keysRead_ = false;
    found_.reset();
    columns_.clear();
    if (!c_.isOpen() || sql_.isEmpty()) return;
    // The columns come from the statement itself, without reading a row.
    db::Recordset rs = c_.query(sql_ + u" LIMIT 0"_s);
    for (int i = 0; i < rs.fieldCount(); ++i) columns_ << rs.fieldName(i);
}

int AddressList::rowCount() const { return static_cast<int>(keys().size()); }

int AddressList::columnCount() const { return static_cast<int>(columns_.size()); }

QString AddressList::columnName(int column) const { return columns_.value(column); }

const QList<int>& AddressList::keys() const {
    if (!keysRead_) {
        if (c_.isOpen() && !sql_.isEmpty()) {
            keys_ = readKeys();
            // The scan left the whole book mapped, page by page; the engine drops the mapping at the first
            // read after any other connection's write (a saved address), which costs as much as the pages it
            // holds: let it go here, where the user already waits, and map the book afresh.
            mapBook();
        }
        keysRead_ = true;
    }
    return keys_;
}

void AddressList::mapBook() const {
    // The list's scans (a sort, a condition set, a search) read the book from the mapped file instead of
    // copying every page in; the pages stay the system's file cache, not this program's memory.
    try {
        c_.query(u"PRAGMA mmap_size = 0"_s);
        c_.query(u"PRAGMA mmap_size = 536870912"_s);
    } catch (const db::Error&) {
        // read as before
    }
}

QList<int> AddressList::readKeys() const {
    if (!known_) return numbers(c_, u"SELECT ADDRESS_NO FROM ("_s + (ordered_.isEmpty() ? sql_ : ordered_) + u")"_s);
    // The numbers alone, sorted in memory (here or in the engine's temp store), so the book gains no index.
    // Unsorted, ADDRESS_INFO's stored order is the order a scan of the join lists them in; a header's order
    // breaks ties by address number, Nulls and addresses without an ADDRESS row first ascending, last
    // descending.
    if (sortColumn_.isEmpty() && where_.isEmpty()) return numbers(c_, u"SELECT ADDRESS_NO FROM ADDRESS_INFO ORDER BY rowid"_s);
    const QString where = where_.isEmpty() ? QString() : u' ' + where_;
    // A header's order over the whole book: the numbers and every address's value, each read straight
    // through, are joined and sorted here as the engine would under the column's collation, in about half the
    // time of its look-up of each value and its sorter. A condition set's members it sorts faster itself.
    if (!sortColumn_.isEmpty() && where.isEmpty()) {
        if (std::optional<QList<int>> sorted =
                db::sortedNumbers(c_, u"SELECT ADDRESS_NO FROM ADDRESS_INFO"_s,
                                  u"SELECT ADDRESS_NO, [%1] FROM ADDRESS"_s.arg(sortColumn_),
                                  c_.columnCollation(u"ADDRESS"_s, sortColumn_), descending_))
            return *std::move(sorted);
    }
    return numbers(c_, u"SELECT I.ADDRESS_NO "_s + kFrom + where + u" ORDER BY "_s + order_);
}

QList<QVariantList> AddressList::readByNumber(const QList<int>& numbers) const {
    if (numbers.isEmpty()) return {};
    QHash<int, qsizetype> at;
    at.reserve(numbers.size());
    for (qsizetype i = 0; i < numbers.size(); ++i) at.insert(numbers[i], i);
    db::Params params(numbers.begin(), numbers.end());
    // A row gone since the numbers were read stays empty until the next refresh.
    QList<QVariantList> rows(numbers.size());
    for (db::Recordset rs = c_.query(u"SELECT * FROM ("_s + unsorted_ + u") WHERE ADDRESS_NO IN ("_s +
                                         numberruns::placeholders(numbers.size()) + u")"_s,
                                     params);
         !rs.eof(); rs.moveNext()) {
        QVariantList values;
        values.reserve(rs.fieldCount());
        for (int i = 0; i < rs.fieldCount(); ++i) values << rs.value(i);
        const auto it = at.constFind(values.value(0).toInt());
        if (it != at.cend()) rows[*it] = values;
    }
    return rows;
}

const QVariantList& AddressList::rowAt(int row) const {
    static const QVariantList none;
    const int page = row / kPageRows;
    auto it = pages_.find(page);
    if (it == pages_.end()) {
        Page read{readByNumber(keys().mid(static_cast<qsizetype>(page) * kPageRows, kPageRows)), {}};
        if (pages_.size() >= kPagesKept) pages_.remove(recent_.takeFirst());
        it = pages_.insert(page, read);
    } else {
        recent_.removeOne(page);
    }
    recent_ << page;
    const qsizetype at = row % kPageRows;
    if (at < it->unread.size() && it->unread[at]) readUnread(*it, page, at);
    return at < it->rows.size() ? it->rows.at(at) : none;
}

void AddressList::readUnread(Page& page, int number, qsizetype from) const {
    // A few rows from the one asked, as the grid draws down from it: each is looked up alone, and after a
    // delete most of them lie below the rows shown.
    constexpr qsizetype kRowsAtOnce = 10;
    const qsizetype first = static_cast<qsizetype>(number) * kPageRows;
    QList<qsizetype> places;
    QList<int> numbers;
    for (qsizetype i = from; i < page.unread.size() && places.size() < kRowsAtOnce; ++i)
        if (page.unread[i] && first + i < keys_.size()) {
            places << i;
            numbers << keys_[first + i];
        }
    const QList<QVariantList> read = readByNumber(numbers);
    for (qsizetype k = 0; k < places.size(); ++k) {
        page.rows[places[k]] = read[k];
        page.unread[places[k]] = false;
    }
    if (!page.unread.contains(true)) page.unread.clear();
}

QVariant AddressList::value(int row, int column) const {
    if (row < 0 || row >= rowCount()) return {};
    return rowAt(row).value(column);
}

int AddressList::addressNo(int row) const { return keys().value(row); }

QList<int> AddressList::addressNos(const QList<int>& rows) const {
    QList<int> out;
    out.reserve(rows.size());
    for (int row : rows)
        if (row >= 0 && row < keys().size()) out << keys().at(row);
    return out;
}

bool AddressList::forget(const QList<int>& rows, const QList<int>& numbers) {
    if (rows.isEmpty() && numbers.isEmpty()) return true;
    bool same = keysRead_ && rows.size() == numbers.size();
    for (qsizetype i = 0; same && i < rows.size(); ++i)
        same = rows[i] >= 0 && rows[i] < keys_.size() && (i == 0 || rows[i - 1] < rows[i]) && keys_[rows[i]] == numbers[i];
    if (!same) {
        forgetPages();
        keys_.clear();
        keysRead_ = false;
        found_.reset();
        return false;
    }
    // How many of the rows go before a row: the row's place less that is its new place.
    const auto goneBefore = [&](qsizetype row) { return std::lower_bound(rows.begin(), rows.end(), row) - rows.begin(); };
    // The rows already read that stay, by their new place, and the pages they fall into, most recent last.
    QHash<qsizetype, QVariantList> kept;
    QList<int> pagesRead;
    for (int page : std::as_const(recent_)) {
        const auto at = pages_.constFind(page);
        if (at == pages_.cend()) continue;
        const Page& read = *at;
        const qsizetype first = static_cast<qsizetype>(page) * kPageRows;
        for (qsizetype i = 0; i < read.rows.size() && first + i < keys_.size(); ++i) {
            if (i < read.unread.size() && read.unread[i]) continue;
            const qsizetype gone = goneBefore(first + i);
            if (gone < rows.size() && rows[gone] == first + i) continue;
            const qsizetype now = first + i - gone;
            kept.insert(now, read.rows[i]);
            const int newPage = static_cast<int>(now / kPageRows);
            if (pagesRead.isEmpty() || pagesRead.last() != newPage) {
                pagesRead.removeOne(newPage);
                pagesRead << newPage;
            }
        }
    }
    // The numbers after the first row taken out move up over the gaps, each once.
    int* const data = keys_.data();
    qsizetype to = rows.first();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const qsizetype from = rows[i] + 1;
        const qsizetype end = i + 1 < rows.size() ? rows[i + 1] : keys_.size();
        to = std::copy(data + from, data + end, data + to) - data;
    }
    keys_.resize(to);
    // Each page that keeps rows read before is put together again in the new numbering, the rows that
    // moved in from elsewhere left to read, so the grid draws what it shows reading only those.
    forgetPages();
    for (int page : std::as_const(pagesRead)) {
        const qsizetype first = static_cast<qsizetype>(page) * kPageRows;
        const qsizetype end = std::min(first + kPageRows, keys_.size());
        if (first >= end) continue;
        Page read;
        read.rows.resize(end - first);
        for (qsizetype i = first; i < end; ++i) {
            const auto it = kept.constFind(i);
            if (it != kept.cend()) {
                read.rows[i - first] = *it;
                continue;
            }
            if (read.unread.isEmpty()) read.unread.resize(end - first, false);
            read.unread[i - first] = true;
        }
        pages_.insert(page, read);
        recent_ << page;
    }
    while (recent_.size() > kPagesKept) pages_.remove(recent_.takeFirst());
    found_.reset();
    return true;
}

// Whether the address comes before the other one in the list's order, as the engine orders the two: the
// order every way of reading the list gives (a collation, Nulls, ties by number).
bool AddressList::precedes(int number, int other) const {
    const QVariant first = c_.scalar(u"SELECT I.ADDRESS_NO "_s + kFrom + u" WHERE I.ADDRESS_NO IN (?, ?) ORDER BY "_s + order_ +
                                         u" LIMIT 1"_s,
                                     {number, other});
    return first.toInt() == number;
}

std::optional<AddressList::Place> AddressList::follow(int number, int row) {
    if (!known_ || !keysRead_ || !c_.isOpen()) return std::nullopt;
    Place place;
    place.before = row >= 0 && row < keys_.size() && keys_[row] == number ? row : static_cast<int>(keys_.indexOf(number));
    // Listed when the source lists it (a condition set may no longer), in its place among the other rows:
    // a binary search of the list without it, a few dozen look-ups in a million.
    if (!readByNumber({number}).front().isEmpty()) {
        const qsizetype others = keys_.size() - (place.before >= 0 ? 1 : 0);
        const auto other = [&](qsizetype i) { return keys_[place.before >= 0 && i >= place.before ? i + 1 : i]; };
        qsizetype low = 0, high = others;
        while (low < high) {
            const qsizetype middle = low + (high - low) / 2;
            if (precedes(number, other(middle)))
                high = middle;
            else
                low = middle + 1;
        }
        place.now = static_cast<int>(low);
    }
    if (place.before >= 0 && place.now >= 0) {
        int* const data = keys_.data();
        if (place.before < place.now)
            std::rotate(data + place.before, data + place.before + 1, data + place.now + 1);
        else
            std::rotate(data + place.now, data + place.before, data + place.before + 1);
    } else if (place.before >= 0) {
        keys_.remove(place.before);
    } else if (place.now >= 0) {
        keys_.insert(place.now, number);
    }
    // The rows between the two places moved, and the address's own values changed.
    forgetPages();
    found_.reset();
    return place;
}

bool AddressList::setValue(int row, int column, const QVariant& value) {
    if (columnName(column).compare(u"MARK"_s, Qt::CaseInsensitive) != 0) return false;
    try {
        c_.execute(u"UPDATE ADDRESS_INFO SET MARK = ? WHERE ADDRESS_NO = ?"_s, {value.toBool(), addressNo(row)});
    } catch (const db::Error& e) {
        if (writeRefused) writeRefused(e);
        return false;
    }
    pages_.remove(row / kPageRows);
    recent_.removeOne(row / kPageRows);
    found_.reset();
    return true;
}

void AddressList::setMarks(const QList<int>& rows, bool mark) {
    const QList<int> numbers = addressNos(rows);
    static const QString run =
        u"UPDATE ADDRESS_INFO SET MARK = ? WHERE ADDRESS_NO IN ("_s + numberruns::placeholders(numberruns::kRun) + u")"_s;
    db::Transaction t(c_);
    numberruns::forEach(
        numbers, {mark}, [&](qsizetype, const db::Params& params) { c_.execute(run, params); },
        [&](qsizetype at) { c_.execute(u"UPDATE ADDRESS_INFO SET MARK = ? WHERE ADDRESS_NO = ?"_s, {mark, numbers[at]}); });
    t.commit();
    forgetPages();
    found_.reset();
}

void AddressList::setAllMarks(bool mark) {
    // Rows that already hold the mark are left alone. The first ADDRESS_NO of the listed rows is ADDRESS_INFO's.
    if (known_ && where_.isEmpty())
        c_.execute(u"UPDATE ADDRESS_INFO SET MARK = ? WHERE MARK <> ?"_s, {mark, mark});
    else
        c_.execute(u"UPDATE ADDRESS_INFO SET MARK = ? WHERE MARK <> ? AND ADDRESS_NO IN (SELECT ADDRESS_NO FROM ("_s +
                       sql_ + u"))"_s,
                   {mark, mark});
    forgetPages();
    found_.reset();
}

int AddressList::nextCandidate(const QString& text, const QSet<QString>& ticks, int from) const {
    const QList<int>& list = keys();
    if (from < 0) from = 0;
    if (from >= list.size()) return -1;
    if (text.isEmpty()) return columns_.isEmpty() ? -1 : from;  // every shown text holds it
    if (!found_ || text != searched_ || ticks != searchedTicks_) {
        // Each table read once for the text, as the grid shows its values; the rows come from the list.
        auto found = std::make_unique<AddressNumbers>();
        for (const QString& table : {u"ADDRESS_INFO"_s, u"ADDRESS"_s}) {
            QStringList tests;
            db::Params params;
            QStringList numberColumns;
            for (const db::JetColumn& col : db::catalog::columns(c_, table)) {
                const QString id = u"\""_s + col.name + u"\""_s;
                if (col.type == db::JetType::YesNo) {
                    if (ticks.contains(col.name)) continue;  // a tick shows no text
                    if (u"True"_s.contains(text)) tests << id + u" = 1"_s;
                    if (u"False"_s.contains(text)) tests << id + u" = 0"_s;
                } else if (col.type == db::JetType::Double) {
                    // The engine writes a number otherwise than the grid does ("25.0" for 25).
                    if (mayBeInNumber(text)) numberColumns << id;
                } else if (mayHold(col, text)) {
                    tests << u"instr("_s + id + u", ?) > 0"_s;
                    params << text;
                }
            }
            if (!tests.isEmpty())
                for (int no : numbers(c_, u"SELECT ADDRESS_NO FROM "_s + table + u" WHERE "_s + tests.join(u" OR "_s), params))
                    found->insert(no);
            for (const QString& id : numberColumns)
                for (db::Recordset rs = c_.query(u"SELECT ADDRESS_NO, "_s + id + u" FROM "_s + table + u" WHERE "_s + id +
                                                 u" IS NOT NULL"_s);
                     !rs.eof(); rs.moveNext())
                    if (rs.value(1).toString().contains(text)) found->insert(rs.value(0).toInt());
        }
        found_ = std::move(found);
        searched_ = text;
        searchedTicks_ = ticks;
    }
    for (qsizetype row = from; row < list.size(); ++row)
        if (found_->contains(list[row])) return static_cast<int>(row);
    return -1;
}
