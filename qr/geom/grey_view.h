#pragma once
// Reading a grey image between its pixels: bilinear samples and window means.
#include "qr/geom/grey_sums.h"
#include "qr/geom/image.h"

namespace qr {

// The grey value at (x, y), pixel centres at half-integer coordinates, interpolated
// bilinearly and clamped at the border.
double bilinear(const GrayImage& gray, double x, double y);

// The grey image and its running sums.
struct GreyView {
    const GrayImage& gray;
    const GreySums& table;
    double sample(double x, double y) const { return bilinear(gray, x, y); }
    double meanAround(double x, double y, double radius) const;  // square window, cut at the border
};

}  // namespace qr
