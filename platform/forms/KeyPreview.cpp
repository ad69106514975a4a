#include "platform/forms/KeyPreview.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace forms {

KeyPreview::KeyPreview(QWidget* window, Handler handler)
    : QObject(window), window_(window), handler_(std::move(handler)) {
    // On the application, to see the key before the control it is sent to.
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

KeyPreview::~KeyPreview() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool KeyPreview::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride && type != QEvent::KeyRelease) return false;

    // A key its control ignores goes on to the parent, one step at a time, as the same event.
    const bool toParent = event == lastEvent_ && type == lastType_ && watched == lastEventNext_;
    auto* widget = watched->isWidgetType() ? static_cast<QWidget*>(watched) : nullptr;
    const QObject* next = widget ? widget->parentWidget() : nullptr;
    lastEvent_ = event;
    lastType_ = type;
    lastEventNext_ = next;
    if (toParent) return false;  // the handler let it through at the first control

    if (type == QEvent::KeyRelease) {
        overridePending_ = false;
        return false;
    }
    if (!handler_ || !widget || widget->window() != window_) return false;

    auto* key = static_cast<QKeyEvent*>(event);
    bool discard = false;
    if (type == QEvent::KeyPress && overridePending_ && overridden_ == key->keyCombination()) {
        discard = overrideDiscarded_;  // the handler saw this key as its shortcut override
        overridePending_ = false;
    } else {
        // The handler may close and delete the window, and this with it.
        const QPointer<KeyPreview> alive(this);
        const Handler handler = handler_;
        discard = handler(key, window_->focusWidget());
        if (alive) {
            // Keys the handler sent meanwhile are through.
            lastEvent_ = event;
            lastType_ = type;
            lastEventNext_ = next;
            overridePending_ = type == QEvent::ShortcutOverride;
            overridden_ = key->keyCombination();
            overrideDiscarded_ = discard;
        }
    }
    if (!discard) return false;
    // Accepted: a discarded shortcut override keeps any shortcut from taking the key, and the press
    // that follows is discarded in turn.
    event->accept();
    return true;
}

bool isClipboardKey(const QKeyEvent* key) {
    if (!key) return false;
    Qt::KeyboardModifiers modifiers = key->modifiers();
    modifiers.setFlag(Qt::KeypadModifier, false);
    if (modifiers != Qt::ControlModifier) return false;
    const int code = key->key();
    return code == Qt::Key_C || code == Qt::Key_V || code == Qt::Key_X;
}

}  // namespace forms
