#pragma once

#include "MessageBox.h"

#include <QString>

#include <exception>

class QWidget;

namespace condedit {

// A database failure inside a window's event: shown, and never passed on into the event loop,
// which cannot carry it.
inline void reportFailure(QWidget* parent, const std::exception& e) {
    using namespace Qt::StringLiterals;
    forms::msgBox(parent, u"異常な状態が発生しました\n"_s + QString::fromUtf8(e.what()), forms::Buttons::Ok,
                  forms::Icon::Critical);
}

}  // namespace condedit
