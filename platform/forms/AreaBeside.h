#pragma once

#include <QList>
#include <QRect>

class QWidget;

namespace forms {

// Where another program's window goes beside windows of ours (which it must not cover): the largest part
// of their screen none of their shown frames overlaps, less a frame like theirs (the same window manager
// draws both), as the client area to give it. Empty without windows, a screen or room.
QRect areaBeside(const QList<const QWidget*>& windows);

}  // namespace forms
