/*
 * Lays out a toolbar band over a tree, and installs a key filter that drops clipboard keys while
 * the tree has focus.
 */
#include "TreeWindow.h"

#include <QWidget>

#include <algorithm>

#include "KeyPreview.h"
#include "Twips.h"

namespace treewindow {

void layOut(QWidget* window, QWidget* band, QWidget* tree) {
    const int bandHeight = band->sizeHint().height();
    band->setGeometry(0, 0, window->width(), bandHeight);
    // The tree starts below whichever is taller: the band's own height or kBandTwips converted to
    // pixels.
    const int top = std::max(forms::twipsToPixels(kBandTwips), bandHeight);
    const int height = window->height() - top;
    if (height < 0) return;
    tree->setGeometry(0, top, window->width(), height);
}

void installKeyRule(QWidget* window, const QWidget* tree) {
    new forms::KeyPreview(window, [tree](QKeyEvent* key, QWidget* focus) {
        return focus == tree && forms::isClipboardKey(key);
    });
}

}  // namespace treewindow
