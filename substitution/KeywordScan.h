#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Where the {{keywords}} of a text are. A keyword opens at "{{" and closes at the first "}}" after it;
// the name between is taken verbatim (it may be empty, hold "{{" or line breaks). Each brace may be
// half- or full-width ("｛｛" and "}｝" open and close as well); an unclosed "{{" ends the scan.
struct Keyword {
    qsizetype start = 0;  // index of the opening braces
    qsizetype end = 0;    // index of the closing braces
    QString name;
};

QList<Keyword> scanKeywords(const QString& text);

// The text a keyword is replaced as: "{{" + name + "}}", half-width only.
QString keywordToken(const QString& name);

// The keywords of a word processor's story as the Word merge collects them, each with its braces: from a
// "{{" to the first "}}" after it, taken back to the last "{{" before that "}}"; half-width braces only.
// Left out: a keyword holding any of ? ` . , " ! : or "｣ｺ", one spanning paragraphs ("\n"), and one the
// text pass would read otherwise (full-width closing braces inside). In order of first place, repeats kept.
QStringList wordStoryKeywords(const QString& story);
