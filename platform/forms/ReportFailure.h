#pragma once

#include "MessageBox.h"

#include <QString>

#include <exception>

class QWidget;

namespace forms {

// A failure inside a window's event: shown with its reason, and never passed on into the event loop,
// which cannot carry it. The window stays as it was and usable.
inline void reportFailure(QWidget* parent, const std::exception& e) {
    using namespace Qt::StringLiterals;
    msgBox(parent, u"異常な状態が発生しました\n"_s + QString::fromUtf8(e.what()), Buttons::Ok, Icon::Critical);
}

}  // namespace forms
