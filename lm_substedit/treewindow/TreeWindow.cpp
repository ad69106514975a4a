#include "TreeWindow.h"

#include <QAction>
#include <QToolBar>
#include <QWidget>

#include <algorithm>

#include "KeyPreview.h"
#include "Twips.h"

using namespace Qt::StringLiterals;

namespace treewindow {

void layOut(QWidget* window, QWidget* band, QWidget* tree) {
    const int bandHeight = band->sizeHint().height();
    band->setGeometry(0, 0, window->width(), bandHeight);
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

const QStringList& commandKeys() {
    static const QStringList keys{u"addf"_s, u"updatef"_s, u"delf"_s, u"add"_s, u"update"_s, u"copy"_s, u"del"_s};
    return keys;
}

void Init_ToolBar(const QToolBar* bar, const QStringList& keys) {
    const QList<QAction*> actions = bar->actions();
    for (const QString& key : keys)
        for (QAction* a : actions)
            if (a->property("Key").toString() == key) a->setEnabled(false);
}

}  // namespace treewindow
