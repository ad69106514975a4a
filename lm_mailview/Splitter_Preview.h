#pragma once

struct SplitterState;

// The preview's splitter: the address grid above, the bar, the tabs below. Sizes in twips of the
// window's client area.
namespace splitter_preview {

// The grid takes the upper third, the bar the next 50 twips, the tabs the rest but 600 twips. In a window
// too low for the tabs (below 900 twips) only the grid is placed.
void splitter_arrange(SplitterState& s);
// While dragging: the bar follows the pointer (y below the bar's top) between 500 twips from the top and
// 500 from the bottom; a position outside changes nothing. Returns whether the panes moved.
bool splitter_drag(SplitterState& s, double y);

}  // namespace splitter_preview
