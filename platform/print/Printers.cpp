#include "platform/print/Printers.h"

#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <cmath>

#include "platform/forms/Settings.h"
#include "platform/print/CupsQueue.h"
#include "platform/print/PageSetup.h"

using namespace Qt::Literals::StringLiterals;

namespace print {
namespace {

const QString kApp = u"Lumaro"_s;
const QString kSection = u"Settings"_s;
const QString kKey = u"DefaultPrinter"_s;

// Paper sizes a driver rounds to whole points or millimetres still count as the same paper; JIS and ISO B5
// (182 against 176 mm) stay apart.
constexpr double kTolerancePoints = 3.0;

bool sameSize(const QSizeF& a, const QSizeF& b) {
    // A printer may list a paper turned; it is the same paper.
    const auto near = [](const QSizeF& x, const QSizeF& y) {
        return std::abs(x.width() - y.width()) <= kTolerancePoints &&
               std::abs(x.height() - y.height()) <= kTolerancePoints;
    };
    return near(a, b) || near(a, b.transposed());
}

// The printer's paper that is the paper of the code; nothing when it lists none that is.
std::optional<QPageSize> printerPaper(const QString& printerName, const QPageSize& paper) {
    const QSizeF wanted = paper.size(QPageSize::Point);
    for (const QPageSize& size : QPrinterInfo::printerInfo(printerName).supportedPageSizes())
        if (sameSize(size.size(QPageSize::Point), wanted)) return size;
    return std::nullopt;
}

}  // namespace

QStringList printerNames() { return QPrinterInfo::availablePrinterNames(); }

QString defaultPrinter() {
    const QString own = forms::getSetting(kApp, kSection, kKey);
    if (!own.isEmpty() && printerNames().contains(own)) return own;
    return QPrinterInfo::defaultPrinterName();
}

bool setDefaultPrinter(const QString& name, QString* error) {
    if (name.isEmpty() || !printerNames().contains(name)) {
        if (error) *error = u"プリンタ「%1」が見つかりません。"_s.arg(name);
        return false;
    }
    QString why;
    if (forms::saveSetting(kApp, kSection, kKey, name, &why)) return true;
    if (error) *error = u"プリンタ「%1」を既定にできません（%2）。"_s.arg(name, why);
    return false;
}

bool printerSupportsPaper(const QString& printerName, int paperCode) {
    const std::optional<QPageSize> paper = paperForCode(paperCode);
    if (!paper || !printerNames().contains(printerName)) return false;
    if (QPrinterInfo::printerInfo(printerName).supportedPageSizes().isEmpty()) return true;
    return printerPaper(printerName, *paper).has_value();
}

QMarginsF printableMargins(const QString& printerName, const PageSetup& setup) {
    const std::optional<QPageSize> paper = paperForCode(setup.paperCode);
    if (!paper || printerName.isEmpty() || !printerNames().contains(printerName)) return {};
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(printerName);
    // The driver's margins come with its page size: set one, and the layout carries them.
    printer.setPageSize(printerPaper(printerName, *paper).value_or(*paper));
    QPageLayout layout = printer.pageLayout();
    layout.setUnits(QPageLayout::Point);
    const QMarginsF m = layout.minimumMargins() * 20.0;  // points to twips
    if (setup.orientation != Orientation::Landscape) return m;
    // Which way the printer turns the page is its own: either edge may be the narrow one.
    const double across = std::max(m.top(), m.bottom()), down = std::max(m.left(), m.right());
    return {across, down, across, down};
}

QString printerPaperName(const QString& printerName, int paperCode) {
    const QPageSize paper = paperForCode(paperCode).value_or(QPageSize(QPageSize::A4));
    return printerPaper(printerName, paper).value_or(paper).key();
}

QString printerPort(const QString& printerName) { return cups::deviceOf(printerName); }

}  // namespace print
