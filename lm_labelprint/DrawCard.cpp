#include "lm_labelprint/lm_labelprint.h"

#include "platform/print/PrintDocument.h"

#include <cmath>
#include <stdexcept>
#include <string>

using namespace Qt::StringLiterals;

namespace {

constexpr int kInitMinimumFont = 5;
constexpr double kOneLineWidth = 100000;  // wider than any card: the text stays on one line

size_t item(int n) {
    if (n < 0 || n > 20) throw std::out_of_range("card item " + std::to_string(n) + " is outside 0 to 20");
    return static_cast<size_t>(n);
}

}  // namespace

DrawCard::DrawCard(print::PrintDocument& document) : doc_(document) {}

void DrawCard::SetMinDrowFont(int val) { minFont_ = val; }

void DrawCard::SetCardSize(double w, double h) {
    cardWidth_ = w;
    cardHeight_ = h;
}

void DrawCard::SetItemSize(int val) { itemCount_ = static_cast<int>(item(val)); }

void DrawCard::SetRowMargin(int n, int val) { rowMargin_[item(n)] = val; }

void DrawCard::SetStartFontSize(int n, int val) { startFont_[item(n)] = val; }

void DrawCard::SetValidateRows(int n, int val) { validRows_[item(n)] = val; }

void DrawCard::SetDrawData(int n, const QString& val) { text_[item(n)] = val; }

void DrawCard::SetMargin(int l, int t, int r, int b) {
    marginLeft_ = l;
    marginTop_ = t;
    marginRight_ = r;
    marginBottom_ = b;
}

QString DrawCard::OutputZip(const QString& src) const {
    const QChar mark(u'〒');
    QString code = src;
    const QString prefix = !code.isEmpty() && !code.contains(mark) ? QString(mark) : QString();
    if (!code.contains(u'-') && !code.contains(u'－')) {
        const qsizetype digits = code.contains(mark) ? 4 : 3;  // the mark counts as a character
        if (code.size() > digits) code = code.left(digits) + u'-' + code.mid(digits);
    }
    return prefix + code;
}

// The loops never go below this size: the stored minimum, which Init makes 5.
int DrawCard::lowestSize() const { return std::max(minFont_, 1); }

// The print layer would ignore a size of 0 or less and keep the last one; refuse it instead.
void DrawCard::setSize(int points) {
    if (points <= 0) throw std::invalid_argument("font size " + std::to_string(points) + " pt cannot be printed");
    doc_.setFontSize(points);
}

void DrawCard::Init() {
    cardHeight_ = cardHeight_ - marginTop_ - marginBottom_;
    cardWidth_ = cardWidth_ - marginLeft_ - marginRight_;
    minFont_ = kInitMinimumFont;
    for (;;) {
        // Every item counts with all its lines, whatever the cards hold later.
        long long total = 0;
        for (int i = 1; i <= itemCount_; ++i) {
            setSize(startFont_[static_cast<size_t>(i)]);
            const long long lineHeight = MeasureItemHeight(u"あ"_s, 1000);
            total += rowMargin_[static_cast<size_t>(i)] + validRows_[static_cast<size_t>(i)] * lineHeight;
        }
        if (static_cast<double>(total) <= cardHeight_) return;
        bool lowered = false;
        for (int i = 1; i <= itemCount_; ++i) {
            int& size = startFont_[static_cast<size_t>(i)];
            if (size > lowestSize()) {
                --size;
                lowered = true;
            }
        }
        if (!lowered) return;  // at the minimum the layout stays too tall
    }
}

bool DrawCard::OutputCard(double x, double y) {
    x += marginLeft_;
    y += marginTop_;
    FitItemFonts();
    for (int i = 1; i <= itemCount_; ++i) {
        const auto n = static_cast<size_t>(i);
        setSize(fitFont_[n]);
        if (text_[n].isEmpty()) continue;  // takes no space: the items below move up
        y += rowMargin_[n];
        y += DrawItemText(text_[n], x, y, cardWidth_);
    }
    return true;
}

int DrawCard::MeasureItemHeight(const QString& text, double width) {
    doc_.textBox(text, 0, 0, width, 0, true, true);
    return static_cast<int>(std::lround(doc_.textHeight()));
}

// Drawing measures as well: the height the text took, rounded as MeasureItemHeight rounds it.
int DrawCard::DrawItemText(const QString& text, double x, double y, double width) {
    return static_cast<int>(std::lround(doc_.textBox(text, x, y, width, 0, true, false)));
}

void DrawCard::FitItemFonts() {
    for (int i = 1; i <= itemCount_; ++i) {
        const auto n = static_cast<size_t>(i);
        int size = startFont_[n];
        for (;;) {
            setSize(size);
            const long long oneLine = MeasureItemHeight(text_[n], kOneLineWidth);
            const long long wrapped = MeasureItemHeight(text_[n], cardWidth_);
            if (validRows_[n] * oneLine >= wrapped || size <= lowestSize()) break;
            --size;
        }
        fitFont_[n] = size;
    }
}
