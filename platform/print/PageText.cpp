/*
 * Lays text out as positioned lines with QTextLayout, measures single lines, and splits header or
 * footer parts into plain and bold runs. layText normalises line ends, lays each paragraph out on
 * its own, and stacks the lines by adding each line's height to a running total; a line's baseline
 * is that total plus its ascent.
 */
#include "platform/print/PageText.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>

using namespace Qt::StringLiterals;

namespace print {
namespace {

// Offset of a line of natural width inside width. For example, width 100 and natural 60 give 20
// when centred and 40 when right-aligned. The result is negative when the line is wider than the
// box.
double alignedX(Qt::Alignment align, double width, double natural) {
    if (width <= 0) return 0;
    if (align & Qt::AlignHCenter) return (width - natural) / 2;
    if (align & Qt::AlignRight) return width - natural;
    return 0;
}

}  // namespace

LaidText layText(const QString& text, const QFont& font, double width, bool wrap, Qt::Alignment align) {
    LaidText laid;
    QString normal = text;
    // "\r\n" is replaced first, so it gives one break and not two.
    normal.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    const QFontMetricsF metrics(font);
    QTextOption option;
    option.setWrapMode(wrap && width > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    for (const QString& paragraph : normal.split(u'\n')) {
        // An empty paragraph still takes one line of the font's spacing and is kept as an empty
        // line.
        if (paragraph.isEmpty()) {
            laid.lines.append({QString(), 0, laid.height + metrics.ascent()});
            laid.height += metrics.lineSpacing();
            continue;
        }
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // 1e9 stands for no limit, so an unwrapped line is never broken.
            line.setLineWidth(wrap && width > 0 ? width : 1e9);
            QString part = paragraph.mid(line.textStart(), line.textLength());
            // A break between words leaves the blank at the line's end; it takes no room on paper.
            while (part.endsWith(u' ')) part.chop(1);
            laid.lines.append({part, alignedX(align, width, line.naturalTextWidth()), laid.height + line.ascent()});
            laid.height += line.height();
        }
        layout.endLayout();
    }
    return laid;
}

double lineWidth(const QString& text, const QFont& font) { return QFontMetricsF(font).horizontalAdvance(text); }

QList<TextRun> markedRuns(const QString& part) {
    QList<TextRun> runs;
    TextRun current;
    bool inGroup = false;
    const auto flush = [&] {
        if (!current.text.isEmpty()) runs.append(current);
        current.text.clear();
    };
    // A '{' inside a group is kept as text, and bold ends at the closing '}'. For example, "a {\b
    // B} c" gives "a " plain, "B" bold and " c" plain.
    for (qsizetype i = 0; i < part.size(); ++i) {
        const QChar c = part[i];
        if (c == u'{' && !inGroup) {
            flush();
            inGroup = true;
        } else if (c == u'}' && inGroup) {
            flush();
            inGroup = false;
            current.bold = false;
        } else if (c == u'\\' && inGroup && part.mid(i, 2) == u"\\b"_s) {
            flush();
            current.bold = true;
            ++i;
            if (i + 1 < part.size() && part[i + 1] == u' ') ++i;  // the blank ending the control word
        } else {
            current.text += c;
        }
    }
    flush();
    // A run of blanks only ("{ }") prints nothing.
    runs.removeIf([](const TextRun& run) { return run.text.trimmed().isEmpty(); });
    return runs;
}

}  // namespace print
