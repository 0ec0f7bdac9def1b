#pragma once
// The other images the harder search looks at: the negative (light modules on a dark ground),
// a smoothed copy (noise), a sharpened one (blur) and one enlarged twice (modules of one or two
// pixels).
#include "qr/geom/grey_sums.h"
#include "qr/geom/image.h"

namespace qr {

GrayImage negativeOf(const GrayImage& gray);

// 3 x 3 box filter; table holds the running sums of gray.
GrayImage smoothed(const GrayImage& gray, const GreySums& table);

// Unsharp-masked against blur: each pixel pushed 1.5 times its difference from the mean of the
// 9 x 9 window around it, so that light rings a blur has filled show again; table holds the
// running sums of gray.
GrayImage sharpened(const GrayImage& gray, const GreySums& table);

// Twice the size, bilinear, so that modules of one or two pixels show clean runs.
GrayImage enlarged(const GrayImage& gray);

// Whether a frame of a fiftieth of the image is darker than the whole: a hint of light modules
// on a dark ground.
bool darkFrame(const GrayImage& gray);

}  // namespace qr
