#include "qr/decode/grid_sampling.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "qr/decode/codeword_cells.h"
#include "qr/decode/symbol_reader.h"
#include "qr/symbol/capacity.h"
#include "qr/symbol/format_info.h"
#include "qr/symbol/reed_solomon.h"
#include "qr/symbol/version.h"

namespace qr {

int estimateSide(const FinderCentre& corner, const FinderCentre& columnFinder, const FinderCentre& rowFinder) {
    const double module = (corner.moduleSize + columnFinder.moduleSize + rowFinder.moduleSize) / 3;
    const double distance = std::hypot(columnFinder.x - corner.x, columnFinder.y - corner.y);
    const double modules = std::round(distance / module);
    // Degenerate estimates (zero or absurd module sizes) map outside the valid range.
    if (!(modules >= 0 && modules < 1000)) return 0;
    const int side = static_cast<int>(modules) + 7;
    switch (side % 4) {
        case 0: return side + 1;
        case 1: return side;
        case 2: return side - 1;
        default: return side + 2;
    }
}

namespace {

// Maps module centres to pixels. The column and row terms are computed once per attempt;
// each sample adds them exactly as ((c - 3) u + O) + (r - 3) v.
struct Frame {
    std::vector<double> columnX, columnY, rowX, rowY;
    int width = 0, height = 0;

    void set(int side, double ox, double oy, double ux, double uy, double vx, double vy, int imageWidth, int imageHeight) {
        columnX.resize(static_cast<std::size_t>(side));
        columnY.resize(static_cast<std::size_t>(side));
        rowX.resize(static_cast<std::size_t>(side));
        rowY.resize(static_cast<std::size_t>(side));
        for (int i = 0; i < side; ++i) {
            const double offset = i - 3;
            columnX[static_cast<std::size_t>(i)] = offset * ux + ox;
            columnY[static_cast<std::size_t>(i)] = offset * uy + oy;
            rowX[static_cast<std::size_t>(i)] = offset * vx;
            rowY[static_cast<std::size_t>(i)] = offset * vy;
        }
        width = imageWidth;
        height = imageHeight;
    }
    // The pixel holding the centre of module (r, c); false when it lies outside the image.
    // A module corner would fall on a neighbouring module's pixel whenever the symbol is turned.
    bool pixel(int r, int c, std::size_t& at) const {
        const double px = columnX[static_cast<std::size_t>(c)] + rowX[static_cast<std::size_t>(r)];
        const double py = columnY[static_cast<std::size_t>(c)] + rowY[static_cast<std::size_t>(r)];
        if (!(px >= 0 && py >= 0 && px < width && py < height)) return false;
        at = static_cast<std::size_t>(py) * static_cast<std::size_t>(width) + static_cast<std::size_t>(px);
        return true;
    }
    // Whether every module of the grid falls inside the image, exactly as pixel() would find it
    // cell by cell: a rounded sum never falls when one term grows, so the sums of the smallest
    // (largest) terms are the smallest (largest) of all cells.
    bool allInside(int side) const {
        const std::size_t n = static_cast<std::size_t>(side);
        const auto [columnXLow, columnXHigh] = std::minmax_element(columnX.begin(), columnX.begin() + static_cast<std::ptrdiff_t>(n));
        const auto [columnYLow, columnYHigh] = std::minmax_element(columnY.begin(), columnY.begin() + static_cast<std::ptrdiff_t>(n));
        const auto [rowXLow, rowXHigh] = std::minmax_element(rowX.begin(), rowX.begin() + static_cast<std::ptrdiff_t>(n));
        const auto [rowYLow, rowYHigh] = std::minmax_element(rowY.begin(), rowY.begin() + static_cast<std::ptrdiff_t>(n));
        const double extremes[8] = {*columnXLow, *columnXHigh, *columnYLow, *columnYHigh, *rowXLow, *rowXHigh, *rowYLow, *rowYHigh};
        for (double e : extremes)
            if (!std::isfinite(e)) {
                // Infinities and NaN order badly; ask every cell.
                std::size_t at = 0;
                for (int r = 0; r < side; ++r)
                    for (int c = 0; c < side; ++c)
                        if (!pixel(r, c, at)) return false;
                return true;
            }
        const double lowX = *columnXLow + *rowXLow, highX = *columnXHigh + *rowXHigh;
        const double lowY = *columnYLow + *rowYLow, highY = *columnYHigh + *rowYHigh;
        return lowX >= 0 && lowY >= 0 && highX < width && highY < height;
    }
    // The pixel of module (r, c) when the whole grid is known to be inside.
    std::uint8_t sample(const BinaryImage& image, int r, int c) const {
        const double px = columnX[static_cast<std::size_t>(c)] + rowX[static_cast<std::size_t>(r)];
        const double py = columnY[static_cast<std::size_t>(c)] + rowY[static_cast<std::size_t>(r)];
        return image.pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(width) + static_cast<std::size_t>(px)];
    }
};

// The reader corrects the blocks in order and gives up at the first that fails, so a grid whose
// first block fails is rejected after reading that block's cells alone.
bool firstBlockCorrects(const BinaryImage& image, const Frame& frame, int version, int format) {
    const BlockLayout layout = blockLayout(version, format / 8);
    const int shortLength = layout.shortLength, ecc = layout.eccPerBlock;  // the first block is always a short one
    const CodewordCells& cells = codewordCells(version);
    const int mask = format % 8;
    std::vector<std::uint8_t> block(static_cast<std::size_t>(shortLength + ecc));
    for (int j = 0; j < shortLength + ecc; ++j) {
        const int position = layout.interleavedPosition(0, j);
        unsigned codeword = 0;
        for (std::size_t bit = 8 * static_cast<std::size_t>(position), end = bit + 8; bit < end; ++bit) {
            const unsigned module = (frame.sample(image, cells.rows[bit], cells.columns[bit]) ^ (cells.masks[bit] >> mask)) & 1u;
            codeword = (codeword << 1) | module;
        }
        block[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(codeword);
    }
    return correctBlock(block, ecc);
}

constexpr int kOutside = -2;

// The format code of the fifteen cells beside the corner finder, -1 when they match none,
// kOutside when one of them lies outside the image.
int formatAt(const BinaryImage& image, double ox, double oy, double ux, double uy, double vx, double vy, int maxErrors) {
    double columnX[9], columnY[9], rowX[9], rowY[9];
    for (int i = 0; i < 9; ++i) {
        const double offset = i - 3;
        columnX[i] = offset * ux + ox;
        columnY[i] = offset * uy + oy;
        rowX[i] = offset * vx;
        rowY[i] = offset * vy;
    }
    unsigned word = 0;
    for (int bit = 0; bit < 15; ++bit) {
        const ModuleCell cell = kFormatCells[static_cast<std::size_t>(bit)];
        const double px = columnX[cell.column] + rowX[cell.row];
        const double py = columnY[cell.column] + rowY[cell.row];
        if (!(px >= 0 && py >= 0 && px < image.width && py < image.height)) return kOutside;
        const std::size_t at = static_cast<std::size_t>(py) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(px);
        word |= static_cast<unsigned>(image.pixels[at] & 1u) << bit;
    }
    return decodeFormatInfo(word, maxErrors);
}

// Whether the two timing patterns (row and column 6 between the separators) alternate on at least
// seven in ten modules, and on all but three of the first ten of each, next to the finders that
// place the grid: a wrong side or a triple of false finders rarely does, and the first few
// modules settle most of them for a few pixel reads where the first block's correction costs
// hundreds.
bool timingAlternates(const BinaryImage& image, double ox, double oy, double ux, double uy, double vx, double vy, int side) {
    const int length = side - 16;
    int wrong = 0;
    for (int k = 0; k < length; ++k) {
        const int i = 8 + k;
        const unsigned expected = i % 2 == 0 ? 1u : 0u;
        for (const auto& [r, c] : {std::pair<int, int>{6, i}, {i, 6}}) {
            const double px = (c - 3) * ux + ox + (r - 3) * vx, py = (c - 3) * uy + oy + (r - 3) * vy;
            if (!(px >= 0 && py >= 0 && px < image.width && py < image.height)) return false;
            const std::size_t at = static_cast<std::size_t>(py) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(px);
            wrong += (image.pixels[at] & 1u) != expected;
        }
        if (k < 10 && wrong > 3) return false;
        if (10 * wrong > 6 * length) return false;  // beyond three in ten of both patterns
    }
    return true;
}

}  // namespace

bool sampleGrid(const BinaryImage& image, const FinderCentre& corner, const FinderCentre& columnFinder,
                const FinderCentre& rowFinder, DecodeResult& result, WorkBudget& budget) {
    const int first = estimateSide(corner, columnFinder, rowFinder);
    const int sides[3] = {first, first - 4, first + 4};
    ModuleGrid grid;
    Frame frame;
    for (int side : sides) {
        if (side < kMinSide || side > kMaxSide) continue;
        const int version = versionOfSide(side);
        const double span = side - 7;
        const double ux = (columnFinder.x - corner.x) / span, uy = (columnFinder.y - corner.y) / span;
        const double vx = (rowFinder.x - corner.x) / span, vy = (rowFinder.y - corner.y) / span;
        for (double shift : {0.0, -0.25, 0.25}) {
            const double ox = corner.x + shift, oy = corner.y + shift;
            // The timing patterns first: a mirrored grid reads the very same pixels for them.
            // Two reads a timing module, charged like sampled cells.
            if (!budget.spend(8 * static_cast<std::int64_t>(side))) return false;
            if (!timingAlternates(image, ox, oy, ux, uy, vx, vy, side)) continue;
            // A mirrored symbol lies with rows and columns swapped: its grid is sampled with the two
            // finders exchanged. Nearly half of all words lie within 3 bits of a format code, so that
            // second look takes a closer match.
            for (bool mirrored : {false, true}) {
                if (!budget.spend(16)) return false;
                const double cx = mirrored ? vx : ux, cy = mirrored ? vy : uy;
                const double rx = mirrored ? ux : vx, ry = mirrored ? uy : vy;
                // The reader rejects a grid whose format cells match no format code, so those fifteen
                // cells (rows and columns 0..8) are looked at before the whole grid is sampled, with
                // the same arithmetic as Frame.
                const int format = formatAt(image, ox, oy, cx, cy, rx, ry, mirrored ? kMirroredFormatErrors : 3);
                if (format == kOutside) break;
                if (format < 0) continue;

                // A sampled cell and its share of the reading cost several units: the pixel reads miss the cache.
                if (!budget.spend(4 * static_cast<std::int64_t>(side) * side)) return false;
                frame.set(side, ox, oy, cx, cy, rx, ry, image.width, image.height);

                // A grid with a module outside the image is never read.
                if (!frame.allInside(side) || !firstBlockCorrects(image, frame, version, format)) continue;
                grid.assign(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), 0);
                for (int r = 0; r < side; ++r)
                    for (int c = 0; c < side; ++c) grid[static_cast<std::size_t>(r * side + c)] = frame.sample(image, r, c);
                if (!readSymbol(grid, side, version, result)) continue;

                // Module centre (c, r) lies at O + (c - 3) u + (r - 3) v; the symbol's edges half a module out.
                const auto at = [&](double c, double r) { return PixelPoint{ox + (c - 3.5) * cx + (r - 3.5) * rx, oy + (c - 3.5) * cy + (r - 3.5) * ry}; };
                result.corners = {at(0, 0), at(side, 0), at(side, side), at(0, side)};
                if (result.mirrored) std::swap(result.corners[1], result.corners[3]);  // the reader transposed it
                result.mirrored = result.mirrored != mirrored;
                return true;
            }
        }
    }
    return false;
}

}  // namespace qr
