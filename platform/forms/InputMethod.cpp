/*
 * Records the requested input-method state as a dynamic property on the window and reads it back;
 * an unset property reads false.
 */
#include "platform/forms/InputMethod.h"

#include <QVariant>
#include <QWidget>

namespace forms {
namespace {
constexpr const char* kProperty = "lumaroImeOpen";
}

void setImeOpen(QWidget* window, bool open) {
    if (window) window->setProperty(kProperty, open);
}

bool imeOpen(const QWidget* window) { return window && window->property(kProperty).toBool(); }

}  // namespace forms
