/*
 * Builds the parts every tree window shares: the coloured root node, a band above the tree, a key
 * filter on the tree and a toolbar. makeToolBar stores each button's key in its action's "Key"
 * property. toolButton, enableButtons and disableCommands find buttons only by that property, so
 * they work on any toolbar whose actions carry it.
 */
#include "windowparts/TreeWindow.h"

#include <QAction>
#include <QStyle>
#include <QToolBar>
#include <QWidget>

#include <algorithm>

#include "platform/forms/KeyPreview.h"
#include "platform/forms/Named.h"
#include "platform/forms/ToolBarKeys.h"
#include "platform/forms/Twips.h"
#include "platform/tree/TreeView.h"

using namespace Qt::StringLiterals;

namespace treewindow {

// The constants the header names, one of each in the process.
const QString kRootKey = QStringLiteral("0");
const QString kFolderValue = QStringLiteral("0");
const QColor kRootColor(200, 160, 50);
const QColor kNodeColor(0, 0, 255);


tree::Node* addRootNode(tree::TreeView* tree, const QString& text, const QString& image,
                        const QString& expandedImage) {
    tree::Node* root = tree->addNode(nullptr, kRootKey, text, image, expandedImage);
    tree::TreeView::setValue(root, kFolderValue);
    tree->setLook(root, 10, false, kRootColor);
    return root;
}

void layOut(QWidget* window, QWidget* band, QWidget* tree) {
    const int bandHeight = band->sizeHint().height();
    band->setGeometry(0, 0, window->width(), bandHeight);
    // The band gets at least kBandTwips but grows with its contents. For example, if twipsToPixels
    // gives 40 and the hint is 30, the tree starts at 40, and in a 400-pixel window it is 360
    // high.
    const int top = std::max(forms::twipsToPixels(kBandTwips), bandHeight);
    const int height = window->height() - top;
    // A window shorter than the band's place would give a negative height, so the tree keeps its
    // last geometry.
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

QToolBar* makeToolBar(QWidget* window, std::span<const ToolButton> buttons,
                      const std::function<void(const QString&)>& onClick) {
    auto* bar = forms::named(new QToolBar(window), u"toolBar"_s);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (const ToolButton& b : buttons) {
        const QString key = QString::fromUtf16(b.key);
        QAction* a = forms::named(
            bar->addAction(window->style()->standardIcon(b.picture), QString::fromUtf16(b.caption)),
            QString::fromUtf16(b.name));
        a->setProperty("Key", key);
        // The key is copied into the lambda. Because window is the context, the connection ends
        // when the window goes.
        QObject::connect(a, &QAction::triggered, window, [onClick, key] { onClick(key); });
        if (b.separatorAfter) bar->addSeparator();
    }
    forms::reachByKeyboard(bar);
    return bar;
}

QAction* toolButton(const QToolBar* bar, const QString& key) {
    for (QAction* a : bar->actions())
        if (a->property("Key").toString() == key) return a;
    return nullptr;
}

void enableButtons(const QToolBar* bar, const QStringList& keys, const QString& pattern) {
    for (qsizetype i = 0; i < keys.size() && i < pattern.size(); ++i)
        if (QAction* a = toolButton(bar, keys.at(i))) a->setEnabled(pattern.at(i) == u'1');
}

void disableCommands(const QToolBar* bar, const QStringList& keys) {
    for (const QString& key : keys)
        if (QAction* a = toolButton(bar, key)) a->setEnabled(false);
}

}  // namespace treewindow
