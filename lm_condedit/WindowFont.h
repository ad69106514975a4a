#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

namespace condedit {

// Gives a window of the library the one family the program draws in. A window takes no font from
// its parent, and without the family a date alone would be drawn in the default face while a date
// beside Japanese text is drawn in the Japanese fallback face.
inline void useProgramFont(QWidget* window) {
    QFont font = window->font();
    font.setFamily(QStringLiteral("VL Gothic"));
    window->setFont(font);
}

}  // namespace condedit
