#pragma once
// What the projective sampler weighs before it samples a whole grid: the finders' module sizes,
// the sides near an estimate, the mappings their outlines allow, and how well a side's finder,
// timing patterns and version information show through a mapping.
#include <array>
#include <vector>

#include "qr/decode/locate/finder_centre.h"
#include "qr/decode/sample/finder_outline.h"
#include "qr/geom/grey_view.h"
#include "qr/geom/homography.h"
#include "qr/geom/image.h"

namespace qr {

// Module size of a finder measured along a direction (a unit vector), both ways from its
// centre through the binary image; the scan's estimate when the walk finds no clear edge.
double moduleAlong(const BinaryImage& image, const FinderCentre& f, Vector direction);

// Side lengths near the estimate, nearest first.
std::vector<int> sideCandidates(double estimate);

// The side the outlined finders suggest: the distances between their centres in modules, each
// leg measured with the module sizes of the two finders at its ends.
double outlinedSide(const std::array<FinderOutline, 3>& outlines);

// The projective mapping that best fits the twelve outer corners of the three finders and,
// when given, the centre of the bottom-right alignment pattern (which pins the far corner).
bool fitOutlines(const std::array<FinderOutline, 3>& outlines, int side, const Point* alignment, Homography& out);

// Whether the centres of the four corner modules map inside the image (half a module, at least
// half a pixel, beyond its border allowed).
bool centresInside(const GreyView& view, const Homography& h, int side);

// Mean grey of five points near a module's centre, sampled on demand: enough to judge a
// side by its finder and timing modules before a whole grid is sampled.
struct Probe {
    const GreyView& view;
    const Homography& h;
    int side;
    double operator()(int r, int c) const;
};

// Grey levels of the corner finder's dark core and light ring; contrast is light - dark.
void finderLevels(const Probe& value, double& dark, double& light);

// Share of timing-pattern modules that alternate as they should, with a fixed threshold.
double timingScore(const Probe& value, double threshold);

// The version either copy of the version information names, 0 when neither reads.
int versionFromGrid(const Probe& value, double threshold);

}  // namespace qr
