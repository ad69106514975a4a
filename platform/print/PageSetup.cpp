#include "platform/print/PageSetup.h"

namespace print {
namespace {

constexpr double kTwipsPerMillimetre = 1440.0 / 25.4;

struct Paper {
    int code;
    QPageSize::PageSizeId id;
};
// B4 and B5 are the JIS sizes, as the codes mean them.
constexpr Paper kPapers[] = {{9, QPageSize::A4}, {11, QPageSize::A5}, {13, QPageSize::JisB5}, {12, QPageSize::JisB4},
                             {8, QPageSize::A3}};
// Card kinds print on the card itself; these are not offered as paper for documents. Qt's Postcard is
// the Japanese postcard, 100 x 148 mm.
constexpr Paper kCardPapers[] = {{43, QPageSize::Postcard}, {73, QPageSize::EnvelopeChou3}};

}  // namespace

std::optional<QPageSize> paperForCode(int code) {
    for (const Paper& p : kPapers)
        if (p.code == code) return QPageSize(p.id);
    for (const Paper& p : kCardPapers)
        if (p.code == code) return QPageSize(p.id);
    return std::nullopt;
}

QList<int> paperCodes() {
    QList<int> codes;
    for (const Paper& p : kPapers) codes << p.code;
    return codes;
}

QSizeF pageSizeTwips(const PageSetup& setup) {
    const QPageSize paper = paperForCode(setup.paperCode).value_or(QPageSize(QPageSize::A4));
    // Millimetres are exact for these papers; points are rounded.
    const QSizeF twips = paper.size(QPageSize::Millimeter) * kTwipsPerMillimetre;
    return setup.orientation == Orientation::Landscape ? twips.transposed() : twips;
}

QPageLayout pageLayout(const PageSetup& setup) {
    const QPageSize paper = paperForCode(setup.paperCode).value_or(QPageSize(QPageSize::A4));
    return QPageLayout(paper,
                       setup.orientation == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

}  // namespace print
