#include "platform/forms/TitleWidth.h"

#include <QFontMetrics>
#include <QWidget>

namespace forms {

int titleBarWidth(const QWidget& window) {
    const QFontMetrics metrics(window.font());
    return metrics.horizontalAdvance(window.windowTitle()) + 6 * metrics.height();
}

}  // namespace forms
