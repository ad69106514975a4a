#include "lm_merge/MergeEngine.h"

#include <QCoreApplication>

#include <utility>

#include "lm_merge/lm_merge.h"
#include "platform/db/Error.h"
#include "platform/forms/MessageBox.h"
#include "platform/text/HtmlText.h"

using namespace Qt::StringLiterals;

namespace {

// A merged line disappears when its keywords left nothing but blanks of one kind.
bool leftBlank(const QString& merged) {
    return QString(merged).remove(u'\u3000').isEmpty() || QString(merged).remove(u' ').isEmpty();
}

// A line ends at CR LF, LF or CR, whatever wrote the content: the editor, a file taken in, an earlier
// version.
qsizetype lineBreakAt(QStringView text, qsizetype i) {
    if (i >= text.size()) return 0;
    if (text[i] == u'\r') return i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
    return text[i] == u'\n' ? 1 : 0;
}

qsizetype nextLineBreak(QStringView text, qsizetype from) {
    for (qsizetype i = from; i < text.size(); ++i)
        if (text[i] == u'\r' || text[i] == u'\n') return i;
    return text.size();
}

// Only the keyword written with half-width braces is replaced; one written with full-width ones stays.
bool writtenAsToken(QStringView text, const Keyword& k) {
    return text.sliced(k.start, 2) == u"{{" && text.sliced(k.end, 2) == u"}}";
}

}  // namespace

MergeEngine::MergeEngine(Mode mode) : mode_(mode) {}

void MergeEngine::forget() {
    conn_ = nullptr;
    bookSource_.clear();
    store_.reset();
    values_.reset();
    fieldIds_.clear();
    definitions_.clear();
    topNodes_.clear();
    childNodes_.clear();
    condSets_.clear();
}

void MergeEngine::attach(db::Connection& c) {
    forget();
    conn_ = &c;
    bookSource_ = c.dataSource();
    store_ = std::make_unique<ReplaceStore>(c);
    values_ = std::make_unique<AddressValues>(c);
}

void MergeEngine::openBook(const QString& connectionString) {
    if (conn_ == &ownConn_ && ownConn_.isOpen() && connectionString == connectionString_) return;
    forget();
    ownConn_.close();
    connectionString_.clear();
    ownConn_.open(connectionString);
    connectionString_ = connectionString;
    attach(ownConn_);
}

// A run merges on the connection it reads and writes the job through: the book is opened once.
void MergeEngine::useBook(db::Connection& book) {
    if (conn_ == &book && book.dataSource() == bookSource_) return;
    ownConn_.close();
    connectionString_.clear();
    attach(book);
}

bool MergeEngine::begin(const QString& connectionString, int addressNo) {
    failed_ = false;
    replacements_.clear();
    markup_ = Markup::Text;
    try {
        openBook(connectionString);
    } catch (const db::Error&) {
        if (mode_ == Mode::Send) throw;
        failed_ = true;  // the preview shows the text as it is
        return false;
    }
    beginAddress(addressNo);
    return true;
}

void MergeEngine::begin(db::Connection& book, int addressNo) {
    failed_ = false;
    replacements_.clear();
    markup_ = Markup::Text;
    useBook(book);
    beginAddress(addressNo);
}

void MergeEngine::beginAddress(int addressNo) {
    // A send merges the text and then the HTML of one address in a row: the address is read once for
    // both. The preview reads it afresh every time, as the user may just have changed it.
    if (mode_ == Mode::Preview || values_->address() != addressNo) values_->setAddress(addressNo);
}

QString MergeEngine::mergeText(const QString& connectionString, int addressNo, const QString& text,
                               Markup markup) {
    if (!begin(connectionString, addressNo)) return text;
    return mergeLines(text, markup);
}

QString MergeEngine::mergeText(db::Connection& book, int addressNo, const QString& text, Markup markup) {
    begin(book, addressNo);
    return mergeLines(text, markup);
}

QString MergeEngine::mergeLines(const QString& text, Markup markup) {
    markup_ = markup;
    QString result;
    result.reserve(text.size());
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype to = nextLineBreak(text, from);
        const qsizetype next = to + lineBreakAt(text, to);
        const QString line = text.mid(from, to - from);
        const QString merged = pass(line);
        from = next;
        if (line.contains(u"{{"_s) && leftBlank(merged)) continue;
        result += merged;
        // Each line keeps its own line break; the text's last one is left out.
        if (next < text.size()) result += QStringView(text).sliced(to, next - to);
    }
    return result;
}

QString MergeEngine::replaceOnce(const QString& connectionString, int addressNo, const QString& text) {
    if (!begin(connectionString, addressNo)) return text;
    return pass(text);
}

QString MergeEngine::replaceOnce(db::Connection& book, int addressNo, const QString& text) {
    begin(book, addressNo);
    return pass(text);
}

QString MergeEngine::asWritten(const QString& value) const {
    return markup_ == Markup::Html ? text::htmlEscaped(value) : value;
}

void MergeEngine::yieldNow() {
    // Windows repaint and answer during a run; asking the event loop more often than every few
    // milliseconds would cost more than the merge itself.
    if (!QCoreApplication::instance()) return;
    if (sinceYield_.isValid() && sinceYield_.elapsed() < kYieldEveryMs) return;
    QCoreApplication::processEvents();
    sinceYield_.start();
}

QString MergeEngine::pass(const QString& text) {
    const QList<Keyword> keywords = scanKeywords(text);
    QList<KeywordEntry>* table = mode_ == Mode::Send ? &lm_merge::keywordTable() : nullptr;
    QHash<QString, Resolution> resolved;
    try {
        // Entries 0 to the count, as the Word merge numbers them; entries already there are kept.
        if (table) table->resize(keywords.size() + 1);
        for (qsizetype i = 0; i < keywords.size(); ++i) {
            if (mode_ == Mode::Send) yieldNow();
            const QString& name = keywords[i].name;
            auto r = resolved.constFind(name);
            if (r == resolved.constEnd()) r = resolved.insert(name, resolve(name));
            if (!table || r->kind.isEmpty()) continue;
            // The table may have been resized by a pass run from an event handled just now.
            if (table->size() <= keywords.size()) table->resize(keywords.size() + 1);
            KeywordEntry& entry = (*table)[i];
            entry.Kind = r->kind;
            entry.Value = r->valueIsKey ? entry.Key : r->value;
        }
    } catch (const db::Error&) {
        // A keyword that could not be looked up: the text as it came, and the caller told.
        failed_ = true;
        return text;
    }
    return written(text, keywords, resolved);
}

MergeEngine::Resolution MergeEngine::resolve(const QString& name) {
    resolving_ = {};
    if (const std::optional<QString> fieldId = fieldIdOf(name)) {
        const QString v = values_->text(*fieldId);
        applyValue(asWritten(v), true);
        resolving_.kind = u"F"_s;
        resolving_.value = v;
    } else if (const std::optional<int> top = definitionOf(name)) {
        done_ = false;
        resolveDefinition(*top, true);
    } else {
        resolving_.kind = u"S"_s;
        resolving_.valueIsKey = true;
    }
    return std::exchange(resolving_, {});
}

void MergeEngine::applyValue(const QString& value, bool lineRule) {
    resolving_.written = value;
    resolving_.lineRule = lineRule;
}

QString MergeEngine::written(const QString& text, const QList<Keyword>& keywords,
                             const QHash<QString, Resolution>& resolved) {
    QString out;
    qsizetype at = 0;  // what is written of text so far
    for (const Keyword& k : keywords) {
        const auto r = resolved.constFind(k.name);
        if (r == resolved.constEnd() || !r->written || !writtenAsToken(text, k)) continue;
        if (out.isEmpty()) out.reserve(text.size());
        const qsizetype end = k.end + 2;
        out += QStringView(text).sliced(at, k.start - at);
        // Alone between two line breaks, an empty value takes its line with it: the break before stays.
        const qsizetype lineBreak = lineBreakAt(text, end);
        if (r->lineRule && r->written->isEmpty() && lineBreak > 0 && k.start > 0 &&
            lineBreakAt(text, k.start - 1) > 0) {
            replacements_.append({text.mid(k.start, end + lineBreak - k.start), QString()});
            at = end + lineBreak;
        } else {
            out += *r->written;
            replacements_.append({keywordToken(k.name), *r->written});
            at = end;
        }
    }
    if (at == 0) return text;
    out += QStringView(text).sliced(at);
    return out;
}

std::optional<QString> MergeEngine::fieldIdOf(const QString& name) {
    auto known = fieldIds_.constFind(name);
    if (known != fieldIds_.constEnd()) return *known;
    const QVariant id = conn_->scalar(u"select FIELD_ID from FIELD where FIELD_NAME=?"_s, {name});
    const std::optional<QString> found =
        id.isValid() ? std::optional<QString>(db::valueText(id)) : std::nullopt;
    fieldIds_.insert(name, found);
    return found;
}

std::optional<int> MergeEngine::definitionOf(const QString& name) {
    auto known = definitions_.constFind(name);
    if (known != definitions_.constEnd()) return *known;
    const QVariant no =
        conn_->scalar(u"select REPLACE_M_NO from REPLACE where KIND='C' and TITLE=?"_s, {name});
    const std::optional<int> found = no.isValid() ? std::optional<int>(no.toInt()) : std::nullopt;
    definitions_.insert(name, found);
    return found;
}

bool MergeEngine::checkText(const QString& connectionString, const QString& text) {
    openBook(connectionString);
    for (const Keyword& k : scanKeywords(text)) {
        if (fieldIdOf(k.name) || definitionOf(k.name)) continue;
        forms::msgBox(nullptr, u"Error......"_s);
        return false;
    }
    return true;
}
