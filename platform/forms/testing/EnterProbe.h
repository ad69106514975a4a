#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace formstesting {

// The push button a shown window draws as its default (the one Enter from a text box presses): its
// objectName, or "" when none.
inline QString drawnDefault(const QWidget* window) {
    for (const QPushButton* button : window->findChildren<QPushButton*>())
        if (button->isDefault() && button->isVisible() && button->window() == window) return button->objectName();
    return {};
}

// Presses Return, as a user would, on the control that has the focus in a shown window (or on `at`), and
// tells which button it pressed: its objectName, or "" when none. The pressed button never acts: its
// signals stop once it is pressed, so nothing is sent, printed or deleted by asking.
inline QString buttonEnterPresses(QWidget* window, QWidget* at = nullptr) {
    window->activateWindow();
    (void)QTest::qWaitForWindowActive(window, 1000);
    QWidget* target = at ? at : window->focusWidget() ? window->focusWidget() : window;
    QString pressed;
    QList<QMetaObject::Connection> watching;
    QList<QPointer<QAbstractButton>> stopped;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        watching << QObject::connect(button, &QAbstractButton::pressed, button, [&pressed, &stopped, button] {
            if (pressed.isEmpty()) pressed = button->objectName().isEmpty() ? button->text() : button->objectName();
            button->blockSignals(true);
            stopped << button;
        });
    QTest::keyClick(target, Qt::Key_Return);
    for (const QMetaObject::Connection& c : watching) QObject::disconnect(c);
    for (const QPointer<QAbstractButton>& button : stopped)
        if (button) button->blockSignals(false);
    return pressed;
}

// What a user meets in a shown window: which button is drawn as the default, where the focus is on
// opening, and which button Enter pressed there.
struct EnterSeen {
    QString window;
    QString drawnDefault;
    QString focus;
    QString enterPresses;
};

inline EnterSeen enterSeen(QWidget* window) {
    QCoreApplication::processEvents();
    window->activateWindow();
    (void)QTest::qWaitForWindowActive(window, 1000);
    EnterSeen seen{window->objectName(), drawnDefault(window), {}, {}};
    if (const QWidget* focus = window->focusWidget()) seen.focus = focus->objectName();
    seen.enterPresses = buttonEnterPresses(window);
    return seen;
}

// A row of a window table: the window, the button it draws as its default and the one Enter presses
// where the focus lands on opening ("" none).
struct EnterRow {
    QString window, drawnDefault, enterPresses;
};

inline void expectEnter(const EnterSeen& seen, const EnterRow& row) {
    SCOPED_TRACE(row.window.toStdString());
    EXPECT_EQ(seen.window, row.window);
    EXPECT_EQ(seen.drawnDefault, row.drawnDefault) << "focus on " << seen.focus.toStdString();
    EXPECT_EQ(seen.enterPresses, row.enterPresses) << "focus on " << seen.focus.toStdString();
}

}  // namespace formstesting
