#pragma once

#include <QString>

namespace contentedit {

// A control with its objectName, the name the tests find it by.
template <class W>
W* named(W* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

}  // namespace contentedit
