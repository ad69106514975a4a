/*
 * Places a toolbar band above a tree inside a window, fills a toolbar with buttons that are found
 * again and disabled by a "Key" property, and gives forms::KeyPreview a rule that holds for
 * clipboard keys while the tree has the focus.
 */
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
    // The tree starts at the taller of the twip minimum and the band's own hint, so a band whose
    // hint is, say, 52 pixels against a 40-pixel minimum puts the tree at 52.
    const int top = std::max(forms::twipsToPixels(kBandTwips), bandHeight);
    const int height = window->height() - top;
    // A window shorter than the band leaves the tree's last geometry in place.
    if (height < 0) return;
    tree->setGeometry(0, top, window->width(), height);
}

void addToolButtons(QToolBar* bar, std::span<const ToolButton> buttons,
                    const std::function<void(const QString& key)>& onClick) {
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (const ToolButton& b : buttons) {
        const QString key = QString::fromUtf16(b.key);
        QAction* a = bar->addAction(bar->style()->standardIcon(b.picture), QString::fromUtf16(b.caption));
        a->setObjectName(QString::fromUtf16(b.name));
        a->setProperty("Key", key);
        // The key is captured by value per action, so each button reports its own key however many
        // share the toolbar.
        QObject::connect(a, &QAction::triggered, bar, [onClick, key] { onClick(key); });
        if (b.separatorAfter) bar->addSeparator();
    }
}

QAction* toolButton(const QToolBar* bar, const QString& key) {
    for (QAction* a : bar->actions())
        if (a->property("Key").toString() == key) return a;
    return nullptr;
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

// Every action carrying a listed key is disabled, duplicates included; a key with no action is
// simply skipped.
void Init_ToolBar(const QToolBar* bar, const QStringList& keys) {
    const QList<QAction*> actions = bar->actions();
    for (const QString& key : keys)
        for (QAction* a : actions)
            if (a->property("Key").toString() == key) a->setEnabled(false);
}

}  // namespace treewindow
