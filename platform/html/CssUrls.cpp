#include "platform/html/CssUrls.h"

#include <QStringList>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

using namespace Qt::StringLiterals;

namespace cssurls {
namespace {

bool isNewline(QChar c) { return c == u'\n' || c == u'\r' || c == u'\f'; }
bool isBlank(QChar c) { return c == u' ' || c == u'\t' || isNewline(c); }
int hexValue(QChar c) {
    if (c >= u'0' && c <= u'9') return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
    return -1;
}
bool isHex(QChar c) { return hexValue(c) >= 0; }
bool isNameStart(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c.unicode() >= 0x80;
}
bool isNameChar(QChar c) { return isNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-'; }
bool isNonPrintable(QChar c) {
    const char16_t u = c.unicode();
    return u <= 0x08 || u == 0x0B || (u >= 0x0E && u <= 0x1F) || u == 0x7F;
}

// Places of a text that overlap none of the others (a place of no length may stand at the edge of one):
// whether another would overlap one of them, without looking at each.
class Places {
public:
    void add(qsizetype start, qsizetype end) {
        if (end > start)
            spans_.emplace(start, end);
        else
            points_.insert(start);
    }
    bool overlaps(qsizetype start, qsizetype end) const {
        // The spans do not overlap: the last one that starts before end is the one that reaches furthest.
        const auto after = spans_.lower_bound(end);
        if (after != spans_.begin() && std::prev(after)->second > start) return true;
        const auto point = points_.upper_bound(start);
        return point != points_.end() && *point < end;
    }

private:
    std::map<qsizetype, qsizetype> spans_;  // start to end
    std::set<qsizetype> points_;
};

// Reads the style text token by token, as CSS's own tokenizer does, as far as URLs go.
class Scanner {
public:
    explicit Scanner(const QString& css) : s_(css), n_(css.size()) {}

    QList<Url> run() {
        while (i_ < n_) step();
        alphaImageLoaders();
        return found_;
    }

private:
    QChar at(qsizetype k) const { return k < n_ ? s_.at(k) : QChar(); }
    // A backslash that starts an escape: not one before a line break. One at the very end is U+FFFD.
    bool escapeAt(qsizetype k) const {
        return k < n_ && s_.at(k) == u'\\' && (k + 1 >= n_ || !isNewline(s_.at(k + 1)));
    }
    bool identAt(qsizetype k) const {
        if (k >= n_) return false;
        const QChar c = s_.at(k);
        if (c == u'-')
            return (k + 1 < n_ && (isNameStart(s_.at(k + 1)) || s_.at(k + 1) == u'-')) || escapeAt(k + 1);
        return isNameStart(c) || escapeAt(k);
    }
    void skipBlanks() {
        while (i_ < n_ && isBlank(s_.at(i_))) ++i_;
    }

    // After the backslash of a valid escape.
    QString escape() {
        ++i_;
        if (i_ >= n_) return QString(QChar(0xFFFD));
        if (isHex(s_.at(i_))) {
            char32_t code = 0;
            for (int digits = 0; digits < 6 && i_ < n_ && isHex(s_.at(i_)); ++digits, ++i_)
                code = code * 16 + static_cast<char32_t>(hexValue(s_.at(i_)));
            if (i_ < n_ && s_.at(i_) == u'\r' && at(i_ + 1) == u'\n')
                i_ += 2;
            else if (i_ < n_ && isBlank(s_.at(i_)))
                ++i_;
            if (code == 0 || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) code = 0xFFFD;
            return QString::fromUcs4(&code, 1);
        }
        // Any other character stands for itself, a pair of surrogates whole.
        const qsizetype len = (s_.at(i_).isHighSurrogate() && at(i_ + 1).isLowSurrogate()) ? 2 : 1;
        const QString c = s_.mid(i_, len);
        i_ += len;
        return c;
    }

    QString name() {
        QString out;
        while (i_ < n_) {
            if (isNameChar(s_.at(i_)))
                out += s_.at(i_++);
            else if (escapeAt(i_))
                out += escape();
            else
                break;
        }
        return out;
    }

    QString string() {
        const QChar quote = s_.at(i_++);
        QString out;
        while (i_ < n_) {
            const QChar c = s_.at(i_);
            if (c == quote) {
                ++i_;
                break;
            }
            if (isNewline(c)) break;  // a bad string ends before the line break
            if (c == u'\\') {
                if (i_ + 1 >= n_)
                    ++i_;
                else if (isNewline(s_.at(i_ + 1)))
                    i_ += (s_.at(i_ + 1) == u'\r' && at(i_ + 2) == u'\n') ? 3 : 2;
                else
                    out += escape();
                continue;
            }
            out += c;
            ++i_;
        }
        return out;
    }

    // The rest of a url( token whose value is not quoted, from just after the parenthesis. A bad one (a
    // blank, quote or parenthesis inside) loads nothing, but its text goes out all the same: it counts as far
    // as read.
    QString unquotedUrl() {
        skipBlanks();
        QString out;
        while (i_ < n_) {
            const QChar c = s_.at(i_);
            if (c == u')') {
                ++i_;
                return out;
            }
            if (isBlank(c)) {
                skipBlanks();
                if (i_ >= n_ || s_.at(i_) == u')') {
                    if (i_ < n_) ++i_;
                    return out;
                }
                break;
            }
            if (c == u'"' || c == u'\'' || c == u'(' || isNonPrintable(c) || (c == u'\\' && !escapeAt(i_)))
                break;
            if (c == u'\\')
                out += escape();
            else {
                out += c;
                ++i_;
            }
        }
        // The remnants of a bad url, to its parenthesis.
        while (i_ < n_ && s_.at(i_) != u')') {
            if (escapeAt(i_))
                escape();
            else
                ++i_;
        }
        if (i_ < n_) ++i_;
        return out;
    }

    // Whether the string at k is all a url( holds: then the whole function is its place.
    bool quotedUrlEnd(qsizetype k) {
        const qsizetype keep = i_;
        i_ = k;
        string();
        skipBlanks();
        const bool closed = i_ < n_ && s_.at(i_) == u')';
        i_ = keep;
        return closed;
    }

    void step() {
        const QChar c = s_.at(i_);
        const bool afterImport = import_;
        import_ = false;
        if (c == u'/' && at(i_ + 1) == u'*') {
            const qsizetype end = s_.indexOf(u"*/"_s, i_ + 2);
            i_ = end < 0 ? n_ : end + 2;
            import_ = afterImport;
            return;
        }
        if (isBlank(c)) {
            ++i_;
            import_ = afterImport;
            return;
        }
        if (c == u'"' || c == u'\'') {
            const qsizetype start = i_;
            const QString value = string();
            static const QStringList urlFunctions{u"url"_s, u"image-set"_s, u"-webkit-image-set"_s,
                                                  u"image"_s};
            if (afterImport || (!open_.isEmpty() && urlFunctions.contains(open_.last())))
                found_.append({start, i_ - start, value, true});
            return;
        }
        if (c == u'@' && identAt(i_ + 1)) {
            ++i_;
            import_ = name().compare(u"import"_s, Qt::CaseInsensitive) == 0;
            return;
        }
        if (identAt(i_)) {
            const qsizetype start = i_;
            const QString fn = name().toLower();
            if (i_ < n_ && s_.at(i_) == u'(') {
                ++i_;
                qsizetype k = i_;
                while (k < n_ && isBlank(s_.at(k))) ++k;
                if (fn == u"url"_s && !(k < n_ && (s_.at(k) == u'"' || s_.at(k) == u'\''))) {
                    const QString value = unquotedUrl();
                    found_.append({start, i_ - start, value});
                } else if (fn == u"url"_s && quotedUrlEnd(k)) {
                    i_ = k;
                    const QString value = string();
                    skipBlanks();
                    ++i_;
                    found_.append({start, i_ - start, value});
                } else {
                    open_ << fn;
                }
            }
            return;
        }
        if (c == u'(')
            open_ << QString();
        else if (c == u')' && !open_.isEmpty())
            open_.removeLast();
        ++i_;
    }

    // IE's filter that draws a picture, progid:DXImageTransform.Microsoft.AlphaImageLoader(src='…', …), in a
    // declaration or in the string of -ms-filter: found wherever it is written, its src as IE takes it,
    // quoted or not, as written (backslashes are a Windows path's).
    void alphaImageLoaders() {
        static const QString kFilter = u"alphaimageloader"_s;
        QList<Url> sources;
        for (qsizetype at = s_.indexOf(kFilter, 0, Qt::CaseInsensitive); at >= 0;
             at = s_.indexOf(kFilter, at + 1, Qt::CaseInsensitive)) {
            i_ = at + kFilter.size();
            skipBlanks();
            if (i_ >= n_ || s_.at(i_) != u'(') continue;
            ++i_;
            for (;;) {
                while (i_ < n_ && (isBlank(s_.at(i_)) || s_.at(i_) == u',')) ++i_;
                const qsizetype key = i_;
                while (i_ < n_ && isNameChar(s_.at(i_))) ++i_;
                const bool src = s_.mid(key, i_ - key).compare(u"src"_s, Qt::CaseInsensitive) == 0;
                skipBlanks();
                if (i_ == key || i_ >= n_ || s_.at(i_) != u'=') break;
                ++i_;
                skipBlanks();
                const qsizetype start = i_;
                const QChar quote = i_ < n_ && (s_.at(i_) == u'\'' || s_.at(i_) == u'"') ? s_.at(i_++) : QChar();
                QString value;
                while (i_ < n_) {
                    const QChar c = s_.at(i_);
                    if (quote.isNull() ? (isBlank(c) || c == u',' || c == u')' || c == u'\'' || c == u'"') : c == quote)
                        break;
                    value += c;
                    ++i_;
                }
                if (!quote.isNull() && i_ < n_) ++i_;
                if (src) sources.append({start, i_ - start, value, false, true, quote});
            }
        }
        Places taken;
        for (const Url& f : found_) taken.add(f.start, f.start + f.length);
        for (const Url& u : sources) {
            if (taken.overlaps(u.start, u.start + u.length)) continue;
            taken.add(u.start, u.start + u.length);
            found_.append(u);
        }
        std::sort(found_.begin(), found_.end(), [](const Url& a, const Url& b) { return a.start < b.start; });
    }

    const QString& s_;
    const qsizetype n_;
    qsizetype i_ = 0;
    QStringList open_;     // the functions and parentheses open here, innermost last
    bool import_ = false;  // the token before was @import
    QList<Url> found_;
};

}  // namespace

QList<Url> urls(const QString& css) { return Scanner(css).run(); }

QString written(const Url& place, const QString& url) {
    if (place.filter) {
        // Nothing in it may end the value, the filter, a string around it or the style element.
        QString value = place.quote.isNull() ? QString() : QString(place.quote);
        for (const QChar c : url) {
            if (c == u'\'' || c == u'"' || c == u'\\' || c == u'<' || c == u')' || c == u',' || c.unicode() <= 0x20 ||
                isNonPrintable(c))
                value += u'%' + QString::number(c.unicode(), 16).rightJustified(2, u'0').toUpper();
            else
                value += c;
        }
        return place.quote.isNull() ? value : value + place.quote;
    }
    QString quoted = u"\""_s;
    for (const QChar c : url) {
        if (c == u'"' || c == u'\\')
            quoted += u'\\' + QString(c);
        else if (c == u'<' || isNewline(c) || isNonPrintable(c))
            quoted += u'\\' + QString::number(c.unicode(), 16) + u' ';
        else
            quoted += c;
    }
    quoted += u'"';
    return place.string ? quoted : u"url("_s + quoted + u')';
}

}  // namespace cssurls
