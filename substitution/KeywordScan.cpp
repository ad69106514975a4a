/*
 * Finds {{keyword}} spans in a text: scanKeywords walks opening and closing brace pairs of either
 * width through findPair, and wordStoryKeywords picks a story's half-width keywords and keeps only
 * those that scanKeywords reads back as one keyword of the same name.
 */
#include "substitution/KeywordScan.h"

#include <algorithm>

namespace {

// The scan compares without regard to width: the full-width braces count as the ASCII ones.
bool isBrace(QChar c, char16_t ascii, char16_t fullWidth) { return c == ascii || c == fullWidth; }

// Returns the first index i at or after from where text[i] and text[i + 1] are both that brace, in
// either width and mixed widths included; -1 when there is none.
qsizetype findPair(const QString& text, qsizetype from, char16_t ascii, char16_t fullWidth) {
    for (qsizetype i = from; i + 1 < text.size(); ++i)
        if (isBrace(text[i], ascii, fullWidth) && isBrace(text[i + 1], ascii, fullWidth)) return i;
    return -1;
}

}  // namespace

QList<Keyword> scanKeywords(const QString& text) {
    QList<Keyword> out;
    qsizetype p = 0;
    for (;;) {
        const qsizetype s = findPair(text, p, u'{', u'\uFF5B');
        if (s < 0) break;
        // The closing search starts at the opening braces themselves, so "{{}" closes nothing new.
        const qsizetype e = findPair(text, s, u'}', u'\uFF5D');
        if (e < 0) break;
        // Example: "a{{x}}b" gives s 1 and e 4, so the name is mid(3, 1), "x". The next opening
        // search starts at e, and a closing pair never matches as an opening one.
        out << Keyword{s, e, e >= s + 2 ? text.mid(s + 2, e - s - 2) : QString()};
        p = e;
    }
    return out;
}

QString keywordToken(const QString& name) { return QStringLiteral("{{") + name + QStringLiteral("}}"); }

QStringList wordStoryKeywords(const QString& story) {
    static const QString rejected = QStringLiteral("?`.,\"!:");
    static const QString open = QStringLiteral("{{"), close = QStringLiteral("}}");
    QStringList out;
    qsizetype p = 0;
    for (;;) {
        const qsizetype s = story.indexOf(open, p);
        if (s < 0) break;
        const qsizetype e = story.indexOf(close, s + 2);
        if (e < 0) break;  // an unclosed "{{" is no keyword
        // Goes back from the closing pair to the nearest "{{" before it: in "{{a{{b}}" s is 0, e
        // is 6 and from is 3, so key is "{{b}}".
        const qsizetype from = story.lastIndexOf(open, e - 2);
        const QString key = story.mid(from, e + 2 - from);
        p = e + 2;
        const QString name = key.mid(2, key.size() - 4);
        if (std::any_of(name.begin(), name.end(), [](QChar c) { return rejected.contains(c); })) continue;
        if (name.contains(QStringLiteral("\uFF63\uFF7A")) || name.contains(u'\n')) continue;
        const QList<Keyword> read = scanKeywords(key);
        if (read.size() != 1 || read[0].name != name) continue;
        out << key;
    }
    return out;
}
