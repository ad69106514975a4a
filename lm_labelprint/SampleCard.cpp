/*
 * Draws the set-up's sample card: a rounded, grey-bordered rectangle with six lines of slot texts
 * at fixed heights and sizes. The postal-code line goes through zipFormat, and the address and
 * name lines join their slots with spaces. Each line is drawn in a box measured to its own width,
 * so none wraps.
 */
#include "lm_labelprint/SampleCard.h"

#include "platform/print/PrintDocument.h"

using namespace Qt::StringLiterals;

namespace samplecard {

namespace {

constexpr double kTextX = 1100;  // twips

// A box exactly as large as the text, so that it never wraps.
void drawSampleText(print::PrintDocument& doc, const QString& text, double y) {
    if (text.isEmpty()) return;
    const double width = doc.textWidth(text);
    // This first call only measures (last flag set); its height sizes the box of the second call,
    // which draws.
    const double height = doc.textBox(text, kTextX, y, width, 0, false, true);
    doc.textBox(text, kTextX, y, width, height, false);
}

}  // namespace

QString zipFormat(const QString& text) {
    bool digits = !text.isEmpty();
    for (QChar ch : text) digits = digits && ch >= u'0' && ch <= u'9';
    if (!digits) return text;
    // Example: "1234" pads to "0001234" and gives "〒000-1234"; "12345678" keeps "1234" before the
    // hyphen and gives "〒1234-5678".
    const QString seven = text.rightJustified(7, u'0');
    return u"〒"_s + seven.left(seven.size() - 4) + u'-' + seven.right(4);
}

void draw(print::PrintDocument& doc, const QStringList& names, const QString& honorific) {
    auto t = [&](int i) { return i < names.size() ? names[i] : QString(); };
    doc.startDoc();
    doc.setFontName(u"ＭＳ Ｐゴシック"_s);
    doc.penColor = QColor(128, 128, 128);
    doc.brushColor = QColor(240, 240, 255);
    doc.drawRectangle(600, 1700, 11200, 15700, 2000, 2000);
    const struct {
        double y, size;
        QString text;
    } lines[] = {
        {3700, 35, zipFormat(t(0))},
        {5200, 35, QStringList{t(1), t(2), t(3), t(4)}.join(u' ')},
        {6700, 35, t(5)},
        {8700, 45, t(6)},
        {10700, 45, QStringList{t(7), t(8), t(9)}.join(u' ')},
        {12700, 45, QStringList{t(10), t(11), honorific}.join(u' ')},
    };
    for (const auto& line : lines) {
        doc.setFontSize(line.size);
        drawSampleText(doc, line.text, line.y);
    }
    doc.endDoc();
}

}  // namespace samplecard
