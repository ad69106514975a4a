#pragma once

// Inside the grid: the column header. Qt's own header draws a centred caption past both edges of a
// narrow section ("ールアドレ"); this one cuts it with "…" to the section's width instead.
#include <QHeaderView>

class QStyleOptionHeaderV2;

namespace grid {

class GridHeader : public QHeaderView {
public:
    explicit GridHeader(QWidget* parent);

    // The caption as drawn in the section's present width.
    QString shownCaption(int logicalIndex) const;
    // The least section width that draws the caption whole (0 for none).
    int captionWidth(int logicalIndex) const;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    void initSection(QStyleOptionHeaderV2* option, int logicalIndex, const QRect& rect) const;
};

}  // namespace grid
