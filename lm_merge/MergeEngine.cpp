#include "lm_merge/MergeEngine.h"

#include <QCoreApplication>

#include "lm_merge/lm_merge.h"
#include "platform/db/Error.h"
#include "platform/forms/MessageBox.h"
#include "platform/text/HtmlText.h"

using namespace Qt::StringLiterals;

namespace {

const QString kCrLf = u"\r\n"_s;

// A merged line disappears when its keywords left nothing but blanks of one kind.
bool leftBlank(const QString& merged) {
    return QString(merged).remove(u'\u3000').isEmpty() || QString(merged).remove(u' ').isEmpty();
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
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype to = text.indexOf(kCrLf, from);
        const bool last = to < 0 || to + 2 >= text.size();
        if (to < 0) to = text.size();
        const QString line = text.mid(from, to - from);
        const QString merged = pass(line);
        from = to + 2;
        if (line.contains(u"{{"_s) && leftBlank(merged)) continue;
        result += merged;
        if (!last) result += kCrLf;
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
    text_ = text;
    const QList<Keyword> keywords = scanKeywords(text_);
    QList<KeywordEntry>* table = mode_ == Mode::Send ? &lm_merge::keywordTable() : nullptr;
    try {
        // Entries 0 to the count, as the Word merge numbers them; entries already there are kept.
        if (table) table->resize(keywords.size() + 1);
        for (qsizetype i = 0; i < keywords.size(); ++i) {
            if (mode_ == Mode::Send) yieldNow();
            keyword_ = keywords[i].name;
            // The table may have been resized by a pass run from an event handled just now.
            if (table && table->size() <= keywords.size()) table->resize(keywords.size() + 1);
            entry_ = table ? &(*table)[i] : nullptr;
            resolveKeyword(i);
        }
    } catch (const db::Error&) {
        // A keyword that could not be looked up: the line as it came, and the caller told.
        entry_ = nullptr;
        failed_ = true;
        return text;
    }
    entry_ = nullptr;
    return text_;
}

void MergeEngine::resolveKeyword(qsizetype) {
    const QString token = keywordToken(keyword_);
    if (const std::optional<QString> fieldId = fieldIdOf(keyword_)) {
        const QString v = values_->text(*fieldId);
        const QString lineToken = kCrLf + token + kCrLf;
        if (v.isEmpty() && text_.contains(lineToken)) {
            text_.replace(lineToken, kCrLf);
            replacements_.append({lineToken, kCrLf});
        } else {
            replacements_.append({token, asWritten(v)});
            text_.replace(token, replacements_.last().second);
        }
        if (entry_) {
            entry_->Kind = u"F"_s;
            entry_->Value = v;
        }
        return;
    }
    if (const std::optional<int> top = definitionOf(keyword_)) {
        done_ = false;
        resolveDefinition(*top, true);
        return;
    }
    if (entry_) {
        entry_->Kind = u"S"_s;
        entry_->Value = entry_->Key;
    }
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
