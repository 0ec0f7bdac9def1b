#pragma once
// The search for an alignment pattern in the grey image, around where a mapping puts it.
#include <cstdint>

#include "qr/geom/grey_view.h"
#include "qr/geom/homography.h"
#include "qr/geom/module_frame.h"

namespace qr {

// How much lighter the ring of an alignment pattern centred at the frame's origin is than its
// core and outer ring, the frame's u and v one module along columns and rows.
double alignmentContrast(const GreyView& view, const ModuleFrame& frame);

// The best alignment candidate so far: its score and its offset in modules from the prediction.
struct AlignmentPeak {
    double score = -1e9;
    double i = 0, j = 0;
};

// Scores the candidates (ci + x step, cj + y step) for |x|, |y| <= n, row by row, each as
// alignmentContrast of the frame moved there less weight times its distance from the
// prediction, and moves the peak to every one that scores above it.
void raiseAlignmentPeak(const GreyView& view, const ModuleFrame& predicted, double ci, double cj, int n, double step,
                        double weight, AlignmentPeak& peak);

// What findAlignment costs with this reach, in work units.
std::int64_t alignmentCost(double reach);

// Finds the bottom-right alignment pattern within reach modules of where the mapping puts it:
// every module first (its light ring, three modules wide, shows from any of them), then finer
// around the best. contrast is the grey difference of the symbol's light and dark modules.
bool findAlignment(const GreyView& view, const Homography& h, int side, double contrast, double reach, Point& found);

}  // namespace qr
