#include "platform/forms/TitleWidth.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHash>
#include <QWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace forms {

QFont titleBarFont(const QWidget& window) {
    // Made once for each size of a window's font: finding the face and its Japanese fallback through
    // fontconfig took milliseconds, and every window placed asks. The font kept holds its face loaded.
    static QHash<qreal, QFont> made;
    const qreal own = QFontInfo(window.font()).pointSizeF();
    if (const auto found = made.constFind(own); found != made.cend()) return *found;
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setFamilies({u"Sans"_s, u"sans-serif"_s});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(std::max(QFontInfo(font).pointSizeF(), own));
    font.setBold(true);
    QFontMetrics(font).height();
    made.insert(own, font);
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
