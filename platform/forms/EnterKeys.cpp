#include "platform/forms/EnterKeys.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace forms {
namespace {

bool isEnter(const QKeyEvent* key) {
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    return mods == Qt::NoModifier && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
}

template <typename W>
bool within(QWidget* w, QWidget* window) {
    for (; w && w != window; w = w->parentWidget())
        if (qobject_cast<W*>(w)) return true;
    return false;
}

// On the dialog, the key arrives here only after the control with the focus and its parents have
// passed it on; QDialog would then press its default button. With `swallow`, it goes no further at all.
class EnterKeys : public QObject {
public:
    EnterKeys(QDialog* dialog, bool swallow) : QObject(dialog), dialog_(dialog), swallow_(swallow) {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != dialog_ || event->type() != QEvent::KeyPress || !isEnter(static_cast<QKeyEvent*>(event)))
            return false;
        if (swallow_) {
            event->accept();
            return true;
        }
        QWidget* focus = dialog_->focusWidget();
        if (qobject_cast<QPushButton*>(focus) || qobject_cast<QToolButton*>(focus)) {
            auto* button = static_cast<QAbstractButton*>(focus);
            if (button->isEnabled()) button->click();
            return true;
        }
        if (within<QComboBox>(focus, dialog_) || within<QAbstractItemView>(focus, dialog_)) {
            event->accept();
            return true;
        }
        return false;
    }

private:
    QDialog* dialog_;
    const bool swallow_;
};

}  // namespace

void keepEnterInLists(QDialog* dialog) { new EnterKeys(dialog, false); }

void keepEnterFromButtons(QDialog* dialog) {
    // A focused auto-default button would take Enter itself, before the dialog sees it.
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    new EnterKeys(dialog, true);
}

}  // namespace forms
