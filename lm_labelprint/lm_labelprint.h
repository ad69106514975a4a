#pragma once

#include "lm_labelprint/lm_labelprint_export.h"

#include <QString>

#include <array>

namespace print {
class PrintDocument;
}

class QWidget;

// Address card and label printing.
class LM_LABELPRINT_EXPORT Print {
public:
    // Prints the addresses of the book connStr that SQLWhere selects ("" or a condition beginning with
    // WHERE, as MakeTargetSql writes it) as cards, and returns when the window has closed. A book that
    // cannot be opened or read throws db::Error, and no window is shown.
    void Show_lm_labelprint(const QString& connStr, const QString& SQLWhere, QWidget* parent = nullptr);
};

// Lays out and draws the text of one address card: a stack of up to twenty items from the top of the card
// down, each with its space above, its start font size (points) and the lines it may take. Describe the
// card once, call Init, then per address set the texts and call OutputCard. Lengths are twips. It measures
// and draws on the document it is given, whose font name the caller sets; it changes only the font size.
// Setters taking an item number n fail with std::out_of_range for n outside 0..20 and store nothing.
class LM_LABELPRINT_EXPORT DrawCard {
public:
    explicit DrawCard(print::PrintDocument& document);

    void SetMinDrowFont(int val);
    void SetCardSize(double w, double h);
    void SetItemSize(int val);  // items drawn, 0..20 (std::out_of_range otherwise)
    void SetRowMargin(int n, int val);
    void SetStartFontSize(int n, int val);
    void SetValidateRows(int n, int val);
    void SetDrawData(int n, const QString& val);
    void SetMargin(int l, int t, int r, int b);
    // The postal code as a card shows it: "〒" in front and "-" after the third digit when it has none.
    QString OutputZip(const QString& src) const;
    // Takes the margins off the card size and lowers every start size by a point at a time until the
    // whole layout (row margins and allowed lines of every item) fits the inner height, or the sizes
    // reach the minimum size 5. Once per run, after the setters.
    void Init();
    // Draws the card whose top-left corner is at (x, y): each item at the largest size from its start size
    // down to the minimum at which it wraps into its allowed lines; an empty item takes no space.
    bool OutputCard(double x, double y);

private:
    static constexpr int kItems = 21;  // entry 0 is never drawn

    int MeasureItemHeight(const QString& text, double width);
    int DrawItemText(const QString& text, double x, double y, double width);
    void FitItemFonts();
    void setSize(int points);
    int lowestSize() const;

    print::PrintDocument& doc_;
    int marginLeft_ = 0, marginTop_ = 0, marginRight_ = 0, marginBottom_ = 0;
    int minFont_ = 0;
    double cardWidth_ = 0, cardHeight_ = 0;
    int itemCount_ = 0;
    std::array<int, kItems> rowMargin_{};
    std::array<int, kItems> startFont_{};
    std::array<int, kItems> validRows_{};
    std::array<QString, kItems> text_{};
    std::array<int, kItems> fitFont_{};
};
