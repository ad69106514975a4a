#pragma once

#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QSizeF>

#include <optional>

// Paper and orientation of a printed document, as the program names them: the paper codes 9 A4,
// 11 A5, 13 B5 (JIS), 12 B4 (JIS), 8 A3, and for address cards 43 Japanese postcard (100 x 148 mm) and
// 73 envelope 長形3号 (120 x 235 mm), as Windows numbers them; orientation 0 portrait, 1 landscape.
// Lengths are twips (1/1440 inch).
namespace print {

enum class Orientation { Portrait = 0, Landscape = 1 };

struct PageSetup {
    int paperCode = 9;
    Orientation orientation = Orientation::Portrait;
};

// The paper of a code; nothing for a code the program does not know.
std::optional<QPageSize> paperForCode(int code);

// The codes the program offers for documents, in this order: A4, A5, B5, B4, A3 (not the card papers).
QList<int> paperCodes();

// The page's size in twips, turned for landscape; A4 for an unknown code.
QSizeF pageSizeTwips(const PageSetup& setup);

// The Qt page layout of a set-up, without margins: every page is drawn in full-page coordinates.
QPageLayout pageLayout(const PageSetup& setup);

}  // namespace print
