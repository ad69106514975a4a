#include "platform/forms/ToolBarKeys.h"

#include <QAbstractButton>
#include <QAction>
#include <QChildEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QToolBar>
#include <QWidget>

namespace forms {

namespace {

// The button of each of the bar's actions, in toolbar order (separators and widgets have none).
QList<QAbstractButton*> actionButtons(const QToolBar* bar) {
    QList<QAbstractButton*> buttons;
    for (QAction* a : bar->actions())
        if (auto* b = qobject_cast<QAbstractButton*>(bar->widgetForAction(a))) buttons.append(b);
    return buttons;
}

bool isPressKey(const QKeyEvent* key) {
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    return mods == Qt::NoModifier && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
}

class ToolBarKeys : public QObject {
public:
    explicit ToolBarKeys(QToolBar* bar) : QObject(bar), bar_(bar) {
        for (QAbstractButton* b : actionButtons(bar)) adopt(b);
        bar->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == bar_) {
            // A button made for an action added later is polished before it is first shown.
            if (event->type() == QEvent::ChildPolished) {
                auto* b = qobject_cast<QAbstractButton*>(static_cast<QChildEvent*>(event)->child());
                if (b && actionButtons(bar_).contains(b)) adopt(b);
            } else if (event->type() == QEvent::Show) {
                placeLast();
            }
            return false;
        }
        // Space is the button's own; Return and Enter would otherwise go on to the dialog's default button.
        if (event->type() == QEvent::KeyPress && isPressKey(static_cast<QKeyEvent*>(event))) {
            auto* b = static_cast<QAbstractButton*>(watched);
            if (b->isEnabled()) b->click();
            return true;
        }
        return false;
    }

private:
    void adopt(QAbstractButton* b) {
        if (b->focusPolicy() == Qt::TabFocus) return;
        b->setFocusPolicy(Qt::TabFocus);
        b->installEventFilter(this);
    }

    bool inBar(const QWidget* w) const { return w == bar_ || bar_->isAncestorOf(w); }

    // Qt will not move a toolbar's button in the chain, so the window's other controls that come after
    // the first button are moved in front of the toolbar instead, keeping their order.
    void placeLast() {
        const QList<QAbstractButton*> buttons = actionButtons(bar_);
        if (buttons.isEmpty()) return;
        QWidget* window = bar_->window();
        QList<QWidget*> after;
        for (QWidget* w = buttons.first()->nextInFocusChain(); w != window; w = w->nextInFocusChain())
            if (!inBar(w) && w->focusPolicy() != Qt::NoFocus) after.append(w);
        if (after.isEmpty()) return;
        QWidget* previous = buttons.first()->previousInFocusChain();
        while (previous != window && (inBar(previous) || previous->focusPolicy() == Qt::NoFocus))
            previous = previous->previousInFocusChain();
        const Qt::FocusPolicy policy = window->focusPolicy();
        if (previous == window) window->setFocusPolicy(Qt::TabFocus);  // setTabOrder passes over NoFocus
        for (QWidget* w : after) {
            QWidget::setTabOrder(previous, w);
            previous = w;
        }
        window->setFocusPolicy(policy);
    }

    QToolBar* bar_;
};

}  // namespace

void reachByKeyboard(QToolBar* bar) {
    static const char* const kDone = "lmReachByKeyboard";  // once a bar
    if (!bar || bar->property(kDone).toBool()) return;
    bar->setProperty(kDone, true);
    new ToolBarKeys(bar);
}

}  // namespace forms
