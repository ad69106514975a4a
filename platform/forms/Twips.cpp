/*
 * Converts between twips and pixels at the primary screen's logical DPI, or at 96 when there is no
 * GUI application or screen.
 */
#include "platform/forms/Twips.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace forms {

double logicalDpi() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const double dpi = screen->logicalDotsPerInch();
            if (dpi > 0) return dpi;
        }
    }
    return 96.0;
}

// At 96 DPI, 1440 twips is 96 pixels and 15 twips is one pixel; the result is rounded to the
// nearest pixel.
int twipsToPixels(double twips) { return static_cast<int>(std::lround(twips * logicalDpi() / kTwipsPerInch)); }

QRect twipsRect(int left, int top, int width, int height) {
    return {twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height)};
}

double pixelsToTwips(int pixels) { return static_cast<double>(pixels) * kTwipsPerInch / logicalDpi(); }

}  // namespace forms
