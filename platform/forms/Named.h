#pragma once

#include <QString>

namespace forms {

// A control with its objectName: the name that says what it is, by which the tests find it.
template <class W>
W* named(W* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

}  // namespace forms
