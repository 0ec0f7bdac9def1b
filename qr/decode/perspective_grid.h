#pragma once
// Reads a symbol from the grey image with a projective module grid: the side chosen by the
// timing patterns and the version information, the fourth point from the bottom-right
// alignment pattern, every module averaged over its centre and compared with its surroundings,
// then, for blurred symbols, with its neighbours' share taken away.
#include <array>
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

// The homography that best takes count points from[i] (u, v pairs) to to[i] (x, y pairs) in
// the least-squares sense, each point's equations weighted by weights[i]. False when the points
// do not determine one (fewer than four, or too nearly on a line).
bool fitHomography(const double* from, const double* to, const double* weights, int count, Homography& out);

// (width + 1) x (height + 1) running sums of the grey values; entry (x, y) sums the pixels left
// of x and above y. Sums wrap modulo 2^32, and window differences stay exact.
struct GreySums {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> sums;
    // The sum of the pixels in columns x0..x1 and rows y0..y1, all inside the image.
    std::uint32_t windowSum(int x0, int y0, int x1, int y1) const {
        const std::size_t stride = static_cast<std::size_t>(width) + 1;
        const auto at = [&](int x, int y) { return sums[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)]; };
        return at(x1 + 1, y1 + 1) - at(x0, y1 + 1) - at(x1 + 1, y0) + at(x0, y0);
    }
};

GreySums buildGreySums(const GrayImage& gray);

// The grey image and its running sums.
struct GreyView {
    const GrayImage& gray;
    const GreySums& table;
    double sample(double x, double y) const;                     // bilinear, clamped at the border
    double meanAround(double x, double y, double radius) const;  // square window, cut at the border
};

// How much lighter the ring of an alignment pattern centred at (x, y) is than its core and outer
// ring, with (ux, uy) and (vx, vy) one module along columns and rows.
double alignmentContrast(const GreyView& view, double x, double y, double ux, double uy, double vx, double vy);

// What the searches of a harder pass saw, for the passes after it.
struct SearchNotes {
    // Three finders whose outlines showed clearly and whose grid has timing patterns: a symbol
    // is there in this polarity, whether or not it read.
    bool symbolSeen = false;
    // Three finder candidates whose rings showed along both diagonals too.
    bool findersSeen = false;
    // The finders (corner, column, row) of large symbols whose version information read but whose
    // grids did not: those grids come from the outlines in the grey image, with a mesh, so another
    // threshold of the same image would read them alike.
    std::vector<std::array<FinderCentre, 3>> unreadSymbols;
};

// Tries to read the symbol with these finders (corner, top-right, bottom-left). Every grid read
// takes one of grids; the outlines, the samples of side choices, alignment searches, meshes and
// grids are charged to work. False when none reads or either runs out.
bool readPerspectiveSymbol(const GreyView& view, const BinaryImage& binary, const FinderCentre& corner,
                           const FinderCentre& columnFinder, const FinderCentre& rowFinder, int& grids,
                           WorkBudget& work, DecodeResult& result, SearchNotes& notes);

}  // namespace qr
