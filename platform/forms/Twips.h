#pragma once

#include <QRect>

// Geometry the program gives in twips: 1440 twips a logical inch.
namespace forms {

inline constexpr int kTwipsPerInch = 1440;

// The logical resolution used for every conversion (the primary screen's, else 96 dots an inch).
double logicalDpi();
int twipsToPixels(double twips);
double pixelsToTwips(int pixels);
// A control's place given in twips (left, top, width, height), in pixels.
QRect twipsRect(int left, int top, int width, int height);

}  // namespace forms
