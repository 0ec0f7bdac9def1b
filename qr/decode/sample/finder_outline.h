#pragma once
// The outline of a finder pattern in the grey image: the four outer edges of its dark ring,
// each a line fitted to edge points found along many rays, their crossings as its corners and
// the crossing of the diagonals as its centre. Under perspective these stay exact where a run
// scan's centre and size do not, and twelve corners of three finders carry the foreshortening
// that a projective grid needs before any alignment pattern is found.
#include <array>

#include <cstdint>

#include "qr/decode/decode.h"
#include "qr/geom/grey_view.h"
#include "qr/geom/module_frame.h"

namespace qr {

struct FinderOutline {
    // Outer corners in the order (-u, -v), (+u, -v), (+u, +v), (-u, +v): for a finder whose
    // modules span columns c..c+7 and rows r..r+7, the points (c, r), (c+7, r), (c+7, r+7), (c, r+7).
    std::array<PixelPoint, 4> corners{};
    PixelPoint centre;
};

// What one outline costs, in work units, for a finder of this module size.
std::int64_t outlineCost(double modulePixels);

// Outlines the finder centred near the frame's origin, its u and v one module along the
// symbol's columns and rows there. False when the ring's edges do not show clearly on every side,
// but for one side beyond the image's border (a close-up), placed from the other three.
bool outlineFinder(const GreyView& view, const ModuleFrame& frame, FinderOutline& outline);

// The pixel at (u, v) in the finder's own module coordinates (0..7 across it), through the
// projective mapping of its outline; false when the outline maps no square.
bool outlinePoint(const FinderOutline& outline, double u, double v, Point& at);

}  // namespace qr
