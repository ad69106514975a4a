#pragma once

#include <QFont>
#include <QList>
#include <QString>

// Text broken into lines once, when it is measured, so that what was measured is what is drawn.
namespace print {

struct TextLine {
    QString text;
    double x = 0;         // from the box's left edge, alignment applied
    double baseline = 0;  // from the box's top edge
};

struct LaidText {
    QList<TextLine> lines;
    double height = 0;  // every line's height, the last one's included
};

// Lines of text in font: broken at the width (between words, else anywhere; Japanese breaks between
// characters) when wrap is set, else only at line breaks ("\r\n", "\n", "\r"); aligned in the width.
LaidText layText(const QString& text, const QFont& font, double width, bool wrap, Qt::Alignment align);

// The width of one line of text in font.
double lineWidth(const QString& text, const QFont& font);

// A header or footer part as it is written: runs of plain text and groups "{\b bold text}"; the braces
// and the markup are not printed.
struct TextRun {
    QString text;
    bool bold = false;
};
QList<TextRun> markedRuns(const QString& part);

}  // namespace print
