#include "TreeWindow.h"

#include <QWidget>

#include "KeyPreview.h"
#include "Twips.h"

namespace treewindow {

void layOut(QWidget* window, QWidget* tree) {
    const int band = forms::twipsToPixels(kBandTwips);
    const int height = window->height() - band;
    if (height < 0) return;
    tree->setGeometry(0, band, window->width(), height);
}

void installKeyRule(QWidget* window, const QWidget* tree) {
    new forms::KeyPreview(window, [tree](QKeyEvent* key, QWidget* focus) {
        return focus == tree && forms::isClipboardKey(key);
    });
}

}  // namespace treewindow
