/*
 * Reads a CP932 INI-style rules file into ordered sections of key/value entries and turns one
 * section into a checked CardKind. Section and key names compare without regard to case, and the
 * first match wins, so later duplicates are kept but never found. kind requires all ten numeric
 * keys, checks their ranges, then checks on each axis that the whole grid of cards fits the chosen
 * paper, reporting the first failure as a Japanese message through refusal.
 */
#include "lm_labelprint/CardRules.h"

#include "platform/print/PageSetup.h"
#include "platform/text/Cp932.h"

#include <QFile>
#include <QtMath>

using namespace Qt::StringLiterals;

namespace labelprint {
namespace {

QString unquoted(const QString& value) {
    // Strips one matching pair of quotes: 'abc' and "abc" give abc, while "abc' or a lone quote
    // stay as they are.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

CardKind defaultCardKind() { return CardKind{}; }

const QStringList& CardRules::keys() {
    static const QStringList k{u"CardHeigh"_s,  u"CardWidth"_s, u"Column"_s,           u"Row"_s,
                               u"Orientation"_s, u"Papersize"_s, u"MarginLeft"_s,       u"MarginTop"_s,
                               u"AlternationHeigh"_s, u"AlternationWidth"_s};
    return k;
}

CardRules CardRules::parse(const QByteArray& cp932) {
    CardRules rules;
    Section* current = nullptr;
    QString content = text::fromCp932(cp932);
    // Windows and old Mac line endings both become \n before splitting.
    content.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    for (const QString& raw : content.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';')) continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            // A header without ']' takes the rest of the line: "[abc" names the section abc.
            const QString name = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            rules.sections_.append({name, {}});
            current = &rules.sections_.back();
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Requiring equals > 0 drops lines with no '=' and lines like "=5" that have no key.
        if (current == nullptr || equals <= 0) continue;  // a line before any section, or no key
        current->entries.append({line.left(equals).trimmed(), unquoted(line.mid(equals + 1).trimmed())});
    }
    return rules;
}

CardRules CardRules::read(const QString& path) {
    QFile f(path);
    // An unreadable file gives empty rules, so the combo box lists no kinds.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return parse(f.readAll());
}

QStringList CardRules::sections() const {
    QStringList names;
    for (const Section& s : sections_)
        if (find(s.name) == &s) names << s.name;
    return names;
}

const CardRules::Section* CardRules::find(const QString& section) const {
    for (const Section& s : sections_)
        if (sameName(s.name, section)) return &s;
    return nullptr;
}

QString CardRules::value(const QString& section, const QString& key) const {
    if (const Section* s = find(section))
        for (const Entry& e : s->entries)
            if (sameName(e.key, key)) return e.value;
    // A missing key and an empty value both give an empty string, which is why kind checks
    // presence separately.
    return {};
}

std::optional<CardKind> CardRules::kind(const QString& section, QString* refusal) const {
    const auto refuse = [&](const QString& key, const QString& why) -> std::optional<CardKind> {
        if (refusal) *refusal = u"CardRule.ini の宛名の種類「"_s + section + u"」は使えません。"_s + key + why;
        return std::nullopt;
    };
    // Filled in keys() order and passed to CardKind positionally, so the two orders have to match.
    int numbers[10] = {};
    const QStringList& names = keys();
    const Section* s = find(section);
    for (qsizetype i = 0; i < names.size(); ++i) {
        bool present = false;
        if (s)
            for (const Entry& e : s->entries)
                if (sameName(e.key, names[i])) {
                    present = true;
                    break;
                }
        if (!present) return refuse(names[i], u" がありません。"_s);
        const QString v = value(section, names[i]);
        bool ok = false;
        // An empty or non-numeric value fails toInt and refuses the kind.
        numbers[i] = v.toInt(&ok);
        if (!ok) return refuse(names[i], u" が整数ではありません: "_s + v);
    }
    CardKind k{section, numbers[0], numbers[1], numbers[2], numbers[3], numbers[4],
               numbers[5], numbers[6], numbers[7], numbers[8], numbers[9]};
    if (k.column < 1) return refuse(u"Column"_s, u" は 1 以上にしてください。"_s);
    if (k.row < 1) return refuse(u"Row"_s, u" は 1 以上にしてください。"_s);
    if (k.orientation != 0 && k.orientation != 1) return refuse(u"Orientation"_s, u" は 0 (縦) か 1 (横) にしてください。"_s);
    if (!print::paperForCode(k.papersize)) return refuse(u"Papersize"_s, u" の用紙コードがありません: "_s + QString::number(k.papersize));

    // Every card of a page lies on the paper, turned as the kind says.
    const QSizeF page = print::pageSizeTwips({k.papersize, print::Orientation(k.orientation)});
    // The same checks run once for width and once for height; long long keeps pitch times count
    // from overflowing int.
    const struct {
        QString cardKey, marginKey, alternationKey, countKey;
        long long card, margin, alternation, count;
        long long page;  // whole twips
        QString side;
    } axes[] = {
        {u"CardWidth"_s, u"MarginLeft"_s, u"AlternationWidth"_s, u"Column"_s, k.cardWidth, k.marginLeft,
         k.alternationWidth, k.column, qFloor(page.width()), u"幅"_s},
        {u"CardHeigh"_s, u"MarginTop"_s, u"AlternationHeigh"_s, u"Row"_s, k.cardHeigh, k.marginTop,
         k.alternationHeigh, k.row, qFloor(page.height()), u"高さ"_s},
    };
    for (const auto& a : axes) {
        const QString pageText = u"用紙の%1 %2 twips"_s.arg(a.side).arg(a.page);
        // Example: page 12000, margin 500, card 5000, alternation 0 gives pitch 5000; two columns
        // end at 500 + 5000 + 5000 = 10500 and fit, while three end at 15500 and are refused on
        // Column.
        if (a.card < 1 || a.card > a.page)
            return refuse(a.cardKey, u" は 1 以上、%1 以下にしてください: "_s.arg(pageText) + QString::number(a.card));
        if (a.margin < 0) return refuse(a.marginKey, u" は 0 以上にしてください: "_s + QString::number(a.margin));
        // A margin that leaves no room for one card is the margin's fault, not the count's.
        if (a.margin + a.card > a.page)
            return refuse(a.marginKey, u" が大きすぎて 1 枚も用紙に収まりません: 端が %1 twips、%2。"_s.arg(a.margin + a.card).arg(pageText));
        // The distance from one card to the next.
        const long long pitch = a.card - a.alternation;
        if (pitch < 1 || pitch > a.page)
            return refuse(a.alternationKey, u" を引いた間隔 (%1) は 1 以上、%2 以下にしてください。"_s.arg(pitch).arg(pageText));
        const long long end = a.margin + pitch * (a.count - 1) + a.card;
        if (end > a.page)
            return refuse(a.countKey, u" の %1 枚が用紙に収まりません: 端が %2 twips、%3。"_s.arg(a.count).arg(end).arg(pageText));
    }
    // Success leaves no stale message from an earlier refusal.
    if (refusal) refusal->clear();
    return k;
}

}  // namespace labelprint
