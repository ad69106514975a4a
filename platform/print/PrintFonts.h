#pragma once

#include <QFont>
#include <QString>

// Fonts for printed pages. The program names Windows fonts ("ＭＳ Ｐゴシック", "MS UI Gothic"); a family
// this machine lacks becomes the program's font (VL Gothic), else any installed Japanese font.
namespace print {

QString printFamily(const QString& requested);

// A font measured and drawn in twips: its pixel size is the point size × 20, so text keeps its size on
// a painter scaled to twips, whatever the device's resolution.
QFont twipsFont(const QString& family, double points, bool bold = false);

}  // namespace print
