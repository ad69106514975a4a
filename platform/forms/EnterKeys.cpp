#include "platform/forms/EnterKeys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace forms {
namespace {

bool isEnter(const QKeyEvent* key) {
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    return mods == Qt::NoModifier && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
}

constexpr char kSettled[] = "lumaroEnterSettled";  // true: settled by pressOkOnEnter; false: never to be

QString plainCaption(const QAbstractButton* button) {
    QString text = button->text();
    text.remove(u'&');
    text.replace(u"ＯＫ"_s, u"OK"_s);
    return text.trimmed();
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

// Without an OK and without a default of the window's own, Qt would make the first auto-default button the
// default: a retry, a delete or a run pressed by a stray Enter. Only the OK or the window's chosen default
// keeps it.
void settle(QDialog* dialog) {
    dialog->setProperty(kSettled, true);
    QPushButton* ok = okButtonOf(dialog);
    if (ok) ok->setDefault(true);
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button != ok) button->setAutoDefault(false);
}

// Settles each dialog as it shows: the Show event comes before QDialog makes the first auto-default
// button its default. Enter on a focused button that is no longer auto-default presses that button.
class OkOnEnter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* dialog = qobject_cast<QDialog*>(watched);
            if (dialog && settlesEnter(dialog)) settle(dialog);
            return false;
        }
        if (event->type() != QEvent::KeyPress || !isEnter(static_cast<QKeyEvent*>(event))) return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button || button->autoDefault() || button->isDefault()) return false;
        if (!button->window()->property(kSettled).toBool()) return false;
        if (button->isEnabled()) button->click();
        return true;
    }
};

}  // namespace

void keepEnterInLists(QDialog* dialog) { new EnterKeys(dialog, false); }

void pressOkOnEnter() {
    static OkOnEnter* filter = nullptr;
    if (filter) return;
    filter = new OkOnEnter(qApp);
    qApp->installEventFilter(filter);
}

bool settlesEnter(const QDialog* dialog) {
    // Qt's own boxes choose their default themselves.
    for (const char* own : {"QMessageBox", "QFileDialog", "QInputDialog", "QColorDialog", "QFontDialog",
                            "QProgressDialog", "QErrorMessage", "QPrintDialog", "QPageSetupDialog"})
        if (dialog->inherits(own)) return false;
    const QVariant settled = dialog->property(kSettled);
    return dialog->isWindow() && (!settled.isValid() || settled.toBool());
}

QPushButton* okButtonOf(const QDialog* dialog) {
    const QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
    for (QPushButton* button : buttons)
        if (button->isDefault()) return button;
    for (QPushButton* button : buttons)
        // An OK the dialog took off auto-default is one Enter must not reach.
        if (!button->isHidden() && button->autoDefault() && captionedOk(button)) return button;
    return nullptr;
}

bool captionedOk(const QAbstractButton* button) { return plainCaption(button).startsWith(u"OK"_s); }

void keepEnterFromButtons(QDialog* dialog) {
    dialog->setProperty(kSettled, false);
    // A focused auto-default button would take Enter itself, before the dialog sees it.
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    new EnterKeys(dialog, true);
}

}  // namespace forms
