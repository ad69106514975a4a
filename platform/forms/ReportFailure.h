#pragma once

#include "platform/forms/MessageBox.h"

#include <QString>

#include <exception>
#include <functional>

class QWidget;

namespace forms {

// A failure inside a window's event: shown with its reason, and never passed on into the event loop,
// which cannot carry it. The window stays as it was and usable.
inline void reportFailure(QWidget* parent, const std::exception& e) {
    using namespace Qt::StringLiterals;
    msgBox(parent, u"異常な状態が発生しました\n"_s + QString::fromUtf8(e.what()), Buttons::Ok, Icon::Critical);
}

// Runs the work of a window's event; a failure is shown as reportFailure shows it.
inline void runReported(QWidget* parent, const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        reportFailure(parent, e);
    }
}

}  // namespace forms
