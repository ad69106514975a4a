#pragma once

#include "platform/db/Error.h"
#include "platform/forms/MessageBox.h"

#include <QString>

#include <exception>
#include <functional>

class QWidget;

namespace forms {

// A refusal that says in words of its own what stops the work and what to do (another program has the book,
// it cannot be written, it is no book): told as it stands, not as an abnormal state.
inline const db::Error* refusalOf(const std::exception& e) {
    const auto* d = dynamic_cast<const db::Error*>(&e);
    return d && d->cause() != db::Error::Cause::Other ? d : nullptr;
}

// A failure inside a window's event: shown with its reason, and never passed on into the event loop,
// which cannot carry it. The window stays as it was and usable.
inline void reportFailure(QWidget* parent, const std::exception& e) {
    using namespace Qt::StringLiterals;
    if (const db::Error* refusal = refusalOf(e)) {
        msgBox(parent, refusal->message(), Buttons::Ok, Icon::Exclamation);
        return;
    }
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
