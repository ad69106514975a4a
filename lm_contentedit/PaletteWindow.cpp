#include "lm_contentedit/PaletteWindow.h"

#include "platform/forms/Twips.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

using namespace Qt::StringLiterals;

PaletteWindow::PaletteWindow(const QString& objectName, const QString& caption, int widthTwips, int heightTwips)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(objectName);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    setFont(QFont(u"VL Gothic"_s, 9));
    setFixedSize(forms::twipsToPixels(widthTwips), forms::twipsToPixels(heightTwips));
}

void PaletteWindow::placeAtRightEdge(int top) {
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    const QRect area = s->geometry();
    move(area.x() + area.width() - frameGeometry().width(), area.y() + top);
}

void PaletteWindow::closeEvent(QCloseEvent* event) {
    // A close that the window system delivers comes from the user; the program's own closes do not.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}
