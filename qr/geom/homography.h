#pragma once
// Projective mappings from module coordinates (column, row; the symbol's top-left corner at
// 0, 0) to pixels.
#include <cmath>

#include "qr/geom/module_frame.h"

namespace qr {

struct Homography {
    double h[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // False where the point maps to infinity or beyond the doubles. Inline: the samplers map
    // every sample point.
    bool map(double u, double v, double& x, double& y) const {
        const double w = h[6] * u + h[7] * v + h[8];
        if (!(std::abs(w) > 1e-12)) return false;
        x = (h[0] * u + h[1] * v + h[2]) / w;
        y = (h[3] * u + h[4] * v + h[5]) / w;
        return std::isfinite(x) && std::isfinite(y);
    }
};

// The affine mapping of a frame whose origin lies at module coordinates (u0, v0).
Homography affineHomography(const ModuleFrame& frame, double u0, double v0);

// The affine frame the mapping has at module coordinates (u, v): its origin there, u and v
// the steps of one module along the columns and the rows. False when a point does not map.
bool localFrame(const Homography& h, double u, double v, ModuleFrame& frame);

// The homography taking the four points from[i] (u, v pairs) to to[i] (x, y pairs).
bool homographyFromPoints(const double from[8], const double to[8], Homography& out);

// The homography that best takes count points from[i] (u, v pairs) to to[i] (x, y pairs) in
// the least-squares sense, each point's equations weighted by weights[i]. False when the points
// do not determine one (fewer than four, or too nearly on a line).
bool fitHomography(const double* from, const double* to, const double* weights, int count, Homography& out);

}  // namespace qr
