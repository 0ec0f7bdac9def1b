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

bool sampleGrid(const BinaryImage& image, const FinderCentre& corner, const FinderCentre& columnFinder,
                const FinderCentre& rowFinder, std::string& text) {
    const int first = estimateSide(corner, columnFinder, rowFinder);
    const int sides[3] = {first, first - 4, first + 4};
    ModuleGrid grid;
    for (int side : sides) {
        if (side < 21 || side > 177) continue;
        const int version = (side - 17) / 4;
        const double span = side - 7;
        const double ux = (columnFinder.x - corner.x) / span, uy = (columnFinder.y - corner.y) / span;
        const double vx = (rowFinder.x - corner.x) / span, vy = (rowFinder.y - corner.y) / span;
        for (double shift : {0.0, -0.25, 0.25}) {
            const double ox = corner.x + shift, oy = corner.y + shift;
            grid.assign(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), 0);
            bool inside = true;
            for (int r = 0; r < side && inside; ++r) {
                const double rowOffset = r - 3;
                for (int c = 0; c < side; ++c) {
                    // The pixel that holds the module's centre. A module corner would fall on a
                    // neighbouring module's pixel whenever the symbol is turned.
                    const double columnOffset = c - 3;
                    const double px = std::floor((columnOffset * ux + ox) + rowOffset * vx);
                    const double py = std::floor((columnOffset * uy + oy) + rowOffset * vy);
                    if (!(px >= 0 && py >= 0 && px < image.width && py < image.height)) {
                        inside = false;
                        break;
                    }
                    grid[static_cast<std::size_t>(r * side + c)] =
                        image.pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(px)];
                }
            }
            if (inside && readSymbol(grid, side, version, text)) return true;
        }
    }
    return false;
}

}  // namespace qr
