#include "platform/forms/TitleWidth.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace forms {

QFont titleBarFont(const QWidget& window) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setFamilies({u"Sans"_s, u"sans-serif"_s});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(std::max(QFontInfo(font).pointSizeF(), QFontInfo(window.font()).pointSizeF()));
    font.setBold(true);
    return font;
}

int titleBarWidth(const QWidget& window) {
    // Measured in the window's face and in the window manager's, whichever is wider; beside the title the
    // bar holds the icon and up to four buttons, each about as wide as the bar is high, and the margins
    // of the label.
    const QFontMetrics own(window.font());
    const QFontMetrics bar(titleBarFont(window));
    const QString title = window.windowTitle();
    const int text = std::max(own.horizontalAdvance(title), bar.horizontalAdvance(title));
    const int line = std::max(own.height(), bar.height());
    return text + 8 * line;
}

void widenToTitle(QWidget* window) {
    if (!window) return;
    const int needed = titleBarWidth(*window);
    if (window->width() >= needed) return;
    window->setMaximumWidth(std::max(window->maximumWidth(), needed));
    window->setMinimumWidth(std::max(window->minimumWidth(), needed));
    window->resize(needed, window->height());
}

}  // namespace forms
