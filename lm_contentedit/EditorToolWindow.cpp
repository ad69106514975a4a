/*
 * Builds the small fixed tool window beside an outside editor, with a toolbar of two actions laid
 * out edge to edge: 終了 with the save icon and ｷｬﾝｾﾙ with the cancel icon. The constructor is
 * protected, so the window is made only through a subclass, which is left to connect the two
 * public actions. showBeside then keeps the window above the editor, at the screen's right edge
 * and below any open palette, and makes it the active window.
 */
#include "lm_contentedit/EditorToolWindow.h"

#include "lm_contentedit/BesideEditor.h"
#include "lm_contentedit/Palettes.h"
#include "platform/forms/Named.h"
#include "platform/forms/TitleWidth.h"
#include "platform/forms/ToolBarKeys.h"
#include "platform/forms/Twips.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;
using forms::named;

EditorToolWindow::EditorToolWindow(const QString& objectName)
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(objectName);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"ツール"_s);
    setFont(QFont(u"VL Gothic"_s, 9));
    toolBar = named(new QToolBar(this), u"toolBar"_s);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    finishButton = named(toolBar->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton), u"終了"_s), u"finishButton"_s);
    cancelButton =
        named(toolBar->addAction(style()->standardIcon(QStyle::SP_DialogCancelButton), u"ｷｬﾝｾﾙ"_s), u"cancelButton"_s);
    forms::reachByKeyboard(toolBar);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolBar);
    // The designed size, or what the two captions need where the font is larger.
    setFixedSize(sizeHint().expandedTo(QSize(forms::twipsToPixels(1320), forms::twipsToPixels(630))));
    forms::widenToTitle(this);
}

void EditorToolWindow::showBeside(QWindow* editor) {
    besideeditor::keepAbove(this, editor);
    // A window not yet on any screen measures against the primary screen; with no screen at all
    // the offset is 0.
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const int screenTop = s ? s->availableGeometry().y() : 0;
    // With no palette open the window stands 10 pixels down. Each open palette pushes it to that
    // palette's frame bottom less the available area's top: a palette ending at 400 on an area
    // starting at 30 gives 370.
    int top = 10;
    for (const QWidget* palette : palettes::openPalettes())
        top = std::max(top, besideeditor::frameBottom(palette) - screenTop);
    besideeditor::showAtRightEdge(this, top);
    raise();
    activateWindow();
}
