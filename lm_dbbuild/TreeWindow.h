#pragma once

#include "lm_dbbuild_export.h"

class QWidget;

// Routines shared by the windows made of a toolbar band over one tree: the template editor now, the
// later tree windows once they come (they move to the platform layer then).
namespace treewindow {

// The least height of the band above the tree, in twips.
inline constexpr int kBandTwips = 600;

// Puts the band (a toolbar) across the top at the height its contents need, whatever the font, and the
// tree below it, across the window's inner width and down to its bottom edge. A window too small for
// the band leaves the tree as it is.
LM_DBBUILD_EXPORT void layOut(QWidget* window, QWidget* band, QWidget* tree);

// The window sees keys first and drops Ctrl+X, Ctrl+C and Ctrl+V while the tree has the focus.
// The rule lives as long as the window.
LM_DBBUILD_EXPORT void installKeyRule(QWidget* window, const QWidget* tree);

}  // namespace treewindow
