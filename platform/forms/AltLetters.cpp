#include "platform/forms/AltLetters.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace forms {
namespace {

bool takesText(const QObject* receiver) {
    const auto* w = qobject_cast<const QWidget*>(receiver);
    return w && (w->testAttribute(Qt::WA_InputMethodEnabled) || qobject_cast<const QAbstractItemView*>(w));
}

// The shortcut map has had the key before it arrives as a key press: what is left here is one nobody took.
class AltLetters : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        if (mods != Qt::AltModifier || key->text().isEmpty() || !key->text().at(0).isPrint()) return false;
        if (!takesText(watched)) return false;
        event->accept();
        return true;
    }
};

}  // namespace

void keepAltLettersFromText() {
    static AltLetters* filter = nullptr;
    if (filter) return;
    filter = new AltLetters(qApp);
    qApp->installEventFilter(filter);
}

}  // namespace forms
