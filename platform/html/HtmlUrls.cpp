#include "platform/html/HtmlUrls.h"

#include "platform/html/GumboBound.h"
#include "platform/html/HtmlHolders.h"

#include <QSet>

#include <algorithm>
#include <chrono>
#include <future>

using namespace Qt::StringLiterals;

namespace htmlurls {
namespace {

using detail::Context;
using detail::Holder;
using detail::Reading;

// The work on a thread of its own while the caller's whileWaiting runs, when it has one; a stop calls the
// work's parse off and waits for its (prompt) end.
template <class Work>
auto bounded(const Bound& bound, Work work) {
    if (!bound.whileWaiting) return work(nullptr);
    gumbobound::CallOff callOff;
    auto result = std::async(std::launch::async, [&work, &callOff] { return work(&callOff); });
    while (result.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        bound.whileWaiting();
        if (!callOff.called() && bound.stopped && bound.stopped()) callOff.now();
    }
    if (callOff.called()) {
        try {
            result.get();
        } catch (const TooComplex&) {
        }
        throw Stopped();
    }
    return result.get();
}

// The page read where the caller is served; with `found`, what it loads too, and each holder marked whether
// it names anything.
Reading readPage(const QString& html, const Bound& bound, QList<Reference>* found = nullptr) {
    return bounded(bound, [&html, &bound, found](gumbobound::CallOff* callOff) {
        Reading r;
        {
            gumbobound::Budget budget(bound, callOff);
            r = detail::read(html, budget);
        }
        if (found) {
            r.named.reserve(r.holders.size());
            for (const Holder& h : r.holders) {
                QStringList urls = detail::urlsOf(h);
                r.named.push_back(!urls.isEmpty());
                for (QString& url : urls) found->append({std::move(url), h.start, h.length});
            }
        }
        return r;
    });
}

QList<Reference> referencesOf(const Reading& r) {
    QList<Reference> found;
    for (const Holder& h : r.holders)
        for (QString& url : detail::urlsOf(h)) found.append({std::move(url), h.start, h.length});
    return found;
}

bool holds(const QString& text, QChar c) { return !c.isNull() && text.contains(c); }

// Whether a comment's text, changed, is still all of that comment and of its kind: nothing in it ends it
// ("-->", "--!>", or ">" and "->" at once) or makes a plain comment conditional or a conditional one plain.
bool stillComment(const QString& before, const QString& after) {
    return !after.contains(u"-->"_s) && !after.contains(u"--!>"_s) && !after.startsWith(u'>') &&
           !after.startsWith(u"->"_s) && detail::isConditional(before) == detail::isConditional(after);
}

// The text [start, end) of the page with the changes inside it made.
QString changedText(const QString& page, qsizetype start, qsizetype end, const QList<Change>& inside) {
    QString text;
    qsizetype at = start;
    for (const Change& c : inside) {
        text += QStringView(page).sliced(at, c.start - at);
        text += c.text;
        at = c.start + c.length;
    }
    return text + QStringView(page).sliced(at, end - at);
}

// Whether text holds a character that is not blank however the parser reads it: none of the blanks, a NUL
// or a character reference (which may stand for a blank).
bool plainlyNotBlank(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'&') {
            const auto inReference = [](QChar r) {
                return r.unicode() < 0x80 && (r.isLetterOrNumber() || r == u'#');
            };
            while (i + 1 < text.size() && inReference(text.at(i + 1))) ++i;
            if (i + 1 < text.size() && text.at(i + 1) == u';') ++i;
            continue;
        }
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f' && !c.isNull()) return true;
    }
    return false;
}

// Whether the change at `at` would finish a tag begun just before it ("</sty" + "le "), in raw text that
// only such a tag ends.
bool inTagBegun(const QString& page, qsizetype from, qsizetype at) {
    for (qsizetype k = at - 1; k >= from; --k) {
        const QChar c = page.at(k);
        if (c == u'<') return true;
        if (c == u'>' || c.isSpace()) return false;
    }
    return false;
}

}  // namespace

QList<Reference> references(const QString& html, const Bound& bound) { return referencesOf(readPage(html, bound)); }

Rewritten rewrite(const QString& html, const Replace& replace, const Bound& bound) {
    // Rewritten where it is read: however many URLs the page holds, the caller's window stays served.
    return bounded(bound, [&html, &replace, &bound](gumbobound::CallOff* callOff) {
        std::vector<Holder> holders;
        {
            gumbobound::Budget budget(bound, callOff);
            holders = detail::read(html, budget).holders;
        }
        return detail::rewriteText(html, holders, replace);
    });
}

Page::Page(const QString& html, const Bound& bound)
    : html_(html), bound_(bound), reading_(std::make_unique<Reading>(readPage(html, bound, &references_))) {
    // A copy is served as its caller asks.
    bound_.whileWaiting = nullptr;
    bound_.stopped = nullptr;
    lastFrameset_ = html_.lastIndexOf(u"<frameset"_s, -1, Qt::CaseInsensitive);
}

Page::~Page() = default;
Page::Page(Page&&) noexcept = default;
Page& Page::operator=(Page&&) noexcept = default;

QList<Reference> Page::references() const { return references_; }

Rewritten Page::rewrite(const Replace& replace) const { return detail::rewriteText(html_, reading_->holders, replace); }

std::optional<Rewritten> Page::rewriteChanged(const QList<Change>& changes, const Replace& replace,
                                              const std::function<void()>& whileWaiting,
                                              const std::function<bool()>& stopped) const {
    Bound serving = bound_;
    serving.whileWaiting = whileWaiting;
    serving.stopped = stopped;
    return bounded(serving, [this, &changes, &replace](gumbobound::CallOff* callOff) {
        return changedCopy(changes, replace, callOff);
    });
}

std::optional<Rewritten> Page::changedCopy(const QList<Change>& changes, const Replace& replace,
                                           gumbobound::CallOff* callOff) const {
    const std::vector<detail::Region>& regions = reading_->regions;
    // Each holder a change falls in, with the changes inside it.
    std::vector<std::pair<qsizetype, QList<Change>>> changedHolders;
    QList<Change> elsewhere;
    using RegionChanges = std::vector<std::pair<const detail::Region*, QList<Change>>>;
    RegionChanges changedComments;
    RegionChanges changedTexts;  // before a frameset
    const auto add = [](RegionChanges& to, const detail::Region& g, const Change& c) {
        if (to.empty() || to.back().first != &g) to.push_back({&g, {}});
        to.back().second << c;
    };
    for (const Change& c : changes) {
        if (c.text.contains(u'<') || c.text.contains(u'>')) return std::nullopt;
        auto after = std::upper_bound(regions.begin(), regions.end(), c.start,
                                      [](qsizetype at, const detail::Region& g) { return at < g.start; });
        if (after == regions.begin()) return std::nullopt;
        const detail::Region& g = *std::prev(after);
        // Inside, not at an edge a quote or a delimiter stands on.
        if (c.start < g.start || c.start + c.length > g.end) return std::nullopt;
        switch (g.context) {
            case Context::Text:
                if (c.start < lastFrameset_) add(changedTexts, g, c);
                elsewhere << c;
                break;
            case Context::Value:
                if (holds(c.text, g.quote)) return std::nullopt;
                elsewhere << c;
                break;
            case Context::Comment:
                add(changedComments, g, c);
                elsewhere << c;
                break;
            case Context::Holder: {
                if (g.holder < 0) return std::nullopt;
                const Holder& h = reading_->holders[static_cast<size_t>(g.holder)];
                if (detail::isAttribute(h.kind)) {
                    if (h.quote.isNull() || holds(c.text, h.quote)) return std::nullopt;
                    // Inside the quotes.
                    if (c.start <= h.start || c.start + c.length >= h.start + h.length) return std::nullopt;
                } else if (inTagBegun(html_, h.start, c.start)) {
                    return std::nullopt;
                }
                if (changedHolders.empty() || changedHolders.back().first != g.holder)
                    changedHolders.push_back({g.holder, {}});
                changedHolders.back().second << c;
                break;
            }
        }
    }

    for (const auto& [g, inside] : changedComments)
        if (!stillComment(html_.mid(g->start, g->end - g->start), changedText(html_, g->start, g->end, inside)))
            return std::nullopt;
    // Text that is not blank drops a later <frameset> (and with it what it loads), blank text does not.
    for (const auto& [g, inside] : changedTexts)
        if (!plainlyNotBlank(html_.mid(g->start, g->end - g->start)) ||
            !plainlyNotBlank(changedText(html_, g->start, g->end, inside)))
            return std::nullopt;

    struct Edit {
        qsizetype start;
        qsizetype length;
        QString text;
    };
    QList<Edit> edits;
    Rewritten out;
    for (const Change& c : elsewhere) edits.append({c.start, c.length, c.text});
    QSet<std::pair<qsizetype, qsizetype>> changedPlaces;
    for (const auto& [index, inside] : changedHolders) {
        const Holder& h = reading_->holders[static_cast<size_t>(index)];
        changedPlaces.insert({h.start, h.length});
        // The holder as written in the copy, read again.
        QString written = changedText(html_, h.start, h.start + h.length, inside);
        if (h.comment && !stillComment(h.text, written)) return std::nullopt;
        // Raw text the parser would change (a NUL; a reference in an SVG <style>) is no longer as written.
        if (!detail::isAttribute(h.kind) && (written.contains(QChar(0)) || (h.decoded && written.contains(u'&'))))
            return std::nullopt;
        Holder copy;
        copy.kind = h.kind;
        copy.start = h.start;
        copy.length = h.length;
        copy.quote = h.quote;
        gumbobound::Budget budget(bound_, callOff);
        copy.text = detail::isAttribute(h.kind) ? detail::decodedValue(written, budget) : written;
        if (h.kind == detail::Kind::Document || h.kind == detail::Kind::Srcdoc) detail::readInner(copy, budget, 1);
        if (std::optional<detail::HolderEdit> e = detail::rewriteHolder(copy, replace)) {
            out.unplaced << e->unplaced;
            written = e->written;
        }
        edits.append({h.start, h.length, written});
    }
    for (size_t k = 0; k < reading_->holders.size(); ++k) {
        const Holder& h = reading_->holders[k];
        if (!reading_->named[k]) continue;
        if (h.start >= 0 && changedPlaces.contains(std::pair{h.start, h.length})) continue;
        std::optional<detail::HolderEdit> e = detail::rewriteHolder(h, replace);
        if (!e) continue;
        out.unplaced << e->unplaced;
        if (h.start < 0)
            out.unplaced << e->replaced;
        else
            edits.append({h.start, h.length, e->written});
    }
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.start < b.start; });
    qsizetype size = html_.size();
    for (const Edit& e : edits) size += e.text.size() - e.length;
    out.html.reserve(size);
    qsizetype at = 0;
    const Edit* last = nullptr;
    for (const Edit& e : edits) {
        // An element the parser made again has the same attribute at the same place: written once.
        if (last && last->start == e.start && last->length == e.length) continue;
        if (e.start < at) return std::nullopt;  // places that overlap: read whole
        last = &e;
        out.html += QStringView(html_).sliced(at, e.start - at);
        out.html += e.text;
        at = e.start + e.length;
    }
    out.html += QStringView(html_).sliced(at);
    return out;
}

}  // namespace htmlurls
