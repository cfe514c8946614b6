// Where top-level windows go on the screens: the available area of a screen (the screen less the
// desktop's panels and docks), and the rule that keeps a window placed beside another inside it.
#pragma once

#include "platform/gdi/Geometry.h"

namespace wnd {

// The available area of the screen that shows most of `rect` (the screen under its centre first);
// the primary screen's when none shows any of it.
RECT WorkAreaOf(const RECT& rect);
RECT PrimaryWorkArea();

// The top-left corner for a window that the program wants at `wanted`, beside `owner`, so that it
// lies inside `work`: where it was wanted when it fits; else mirrored to the owner's other side
// (the same gap from the owner) when it fits there; else moved the least distance that brings it
// inside. Vertically it only moves inside. A window larger than the area keeps its top-left corner
// in the area.
POINT KeepBesideInWorkArea(const RECT& wanted, const RECT& owner, const RECT& work);

} // namespace wnd
