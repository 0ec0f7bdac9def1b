#include "qr/decode/grid_sampling.h"

#include <cmath>

#include "qr/decode/symbol_reader.h"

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

// Format cells beside the top-left finder, as (row, column).
constexpr int kFormatCells[15][2] = {{0, 8}, {1, 8}, {2, 8}, {3, 8}, {4, 8}, {5, 8}, {7, 8}, {8, 8},
                                     {8, 7}, {8, 5}, {8, 4}, {8, 3}, {8, 2}, {8, 1}, {8, 0}};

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
};

}  // namespace

bool sampleGrid(const BinaryImage& image, const FinderCentre& corner, const FinderCentre& columnFinder,
                const FinderCentre& rowFinder, std::string& text, WorkBudget* budget) {
    const int first = estimateSide(corner, columnFinder, rowFinder);
    const int sides[3] = {first, first - 4, first + 4};
    ModuleGrid grid;
    Frame frame;
    for (int side : sides) {
        if (side < 21 || side > 177) continue;
        const int version = (side - 17) / 4;
        const double span = side - 7;
        const double ux = (columnFinder.x - corner.x) / span, uy = (columnFinder.y - corner.y) / span;
        const double vx = (rowFinder.x - corner.x) / span, vy = (rowFinder.y - corner.y) / span;
        for (double shift : {0.0, -0.25, 0.25}) {
            if (budget && !budget->spend(16)) return false;
            const double ox = corner.x + shift, oy = corner.y + shift;
            // The reader rejects a grid whose format cells match no format code, so those fifteen
            // cells (rows and columns 0..8) are looked at before the whole grid is sampled, with
            // the same arithmetic as Frame.
            double columnX[9], columnY[9], rowX[9], rowY[9];
            for (int i = 0; i < 9; ++i) {
                const double offset = i - 3;
                columnX[i] = offset * ux + ox;
                columnY[i] = offset * uy + oy;
                rowX[i] = offset * vx;
                rowY[i] = offset * vy;
            }
            std::size_t cells[15];
            bool inside = true;
            for (int bit = 0; bit < 15 && inside; ++bit) {
                const double px = columnX[kFormatCells[bit][1]] + rowX[kFormatCells[bit][0]];
                const double py = columnY[kFormatCells[bit][1]] + rowY[kFormatCells[bit][0]];
                inside = px >= 0 && py >= 0 && px < image.width && py < image.height;
                if (inside) cells[bit] = static_cast<std::size_t>(py) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(px);
            }
            if (!inside) continue;
            unsigned word = 0;
            for (int bit = 0; bit < 15; ++bit) word |= static_cast<unsigned>(image.pixels[cells[bit]] & 1u) << bit;
            if (decodeFormatInfo(word) < 0) continue;

            // A sampled cell and its share of the reading cost several units: the pixel reads miss the cache.
            if (budget && !budget->spend(4 * static_cast<std::int64_t>(side) * side)) return false;
            frame.set(side, ox, oy, ux, uy, vx, vy, image.width, image.height);

            grid.assign(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), 0);
            for (int r = 0; r < side && inside; ++r)
                for (int c = 0; c < side; ++c) {
                    std::size_t at = 0;
                    if (!frame.pixel(r, c, at)) {
                        inside = false;
                        break;
                    }
                    grid[static_cast<std::size_t>(r * side + c)] = image.pixels[at];
                }
            if (inside && readSymbol(grid, side, version, text)) return true;
        }
    }
    return false;
}

}  // namespace qr
