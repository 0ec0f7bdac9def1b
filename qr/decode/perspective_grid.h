#pragma once
// Reads a symbol from the grey image with a projective module grid: the side chosen by the
// timing patterns and the version information, the fourth point from the bottom-right
// alignment pattern, every module averaged over its centre and compared with its surroundings.
#include <cstdint>
#include <string>
#include <vector>

#include "qr/decode/binarize.h"
#include "qr/decode/tolerant_finders.h"
#include "qr/decode/work_budget.h"

namespace qr {

// Maps module coordinates (column, row; the symbol's top-left corner at 0, 0) to pixels.
struct Homography {
    double h[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    bool map(double u, double v, double& x, double& y) const;
};

// The homography taking the four points from[i] (u, v pairs) to to[i] (x, y pairs).
bool homographyFromPoints(const double from[8], const double to[8], Homography& out);

// (width + 1) x (height + 1) running sums of the grey values; entry (x, y) sums the pixels left
// of x and above y. Sums wrap modulo 2^32, and window differences stay exact.
struct GreySums {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> sums;
};

GreySums buildGreySums(const GrayImage& gray);

// The grey image and its running sums.
struct GreyView {
    const GrayImage& gray;
    const GreySums& table;
    double sample(double x, double y) const;                     // bilinear, clamped at the border
    double meanAround(double x, double y, double radius) const;  // square window, cut at the border
};

// Decodes the version-information word, or returns 0 when it is not within 3 bits of a version 7..40.
int decodeVersionInfo(unsigned word);

// Tries to read the symbol with these finders (corner, top-right, bottom-left). Every grid read
// takes one of grids; the samples of side choices, alignment searches and grids are charged to
// work. False when none reads or either runs out.
bool readPerspectiveSymbol(const GreyView& view, const BinaryImage& binary, const FinderCandidate& corner,
                           const FinderCandidate& columnFinder, const FinderCandidate& rowFinder, int& grids,
                           WorkBudget& work, DecodeResult& result);

}  // namespace qr
