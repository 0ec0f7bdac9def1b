#include "qr/decode/sample/grid_sampling.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "qr/decode/read/codeword_cells.h"
#include "qr/decode/read/symbol_reader.h"
#include "qr/geom/module_frame.h"
#include "qr/symbol/capacity.h"
#include "qr/symbol/format_info.h"
#include "qr/symbol/reed_solomon.h"
#include "qr/symbol/version.h"

namespace qr {

int estimateSide(const FinderCentre& corner, const FinderCentre& columnFinder, const FinderCentre& rowFinder) {
    const double module = (corner.moduleSize + columnFinder.moduleSize + rowFinder.moduleSize) / 3;
    const double dx = columnFinder.x - corner.x, dy = columnFinder.y - corner.y;
    // The plain root differs from hypot() in the last bits at most, which only matters next to
    // a half module; hypot() costs several times as much, and this runs for every triple tried.
    const double squared = dx * dx + dy * dy;
    double ratio = std::sqrt(squared) / module;
    const double nearest = std::round(ratio);
    if (!(squared >= 1e-200 && squared <= 1e200 && std::abs(std::abs(ratio - nearest) - 0.5) > 1e-9 * (1 + std::abs(ratio))))
        ratio = std::hypot(dx, dy) / module;
    const double modules = std::round(ratio);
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

// Whether a module centre lies on a pixel of an image this size. The pixel holding the centre is
// the module's: a module corner would fall on a neighbouring module's pixel whenever the symbol
// is turned.
bool onImage(Point p, int width, int height) { return p.x >= 0 && p.y >= 0 && p.x < width && p.y < height; }

// Maps module centres to pixels, the frame's origin at the corner finder's centre. The column
// and row terms are computed once per attempt; each sample adds them as the frame does.
struct Frame {
    std::vector<Point> columns;
    std::vector<Vector> rows;
    int width = 0, height = 0;

    void set(int side, const ModuleFrame& frame, int imageWidth, int imageHeight) {
        columns.resize(static_cast<std::size_t>(side));
        rows.resize(static_cast<std::size_t>(side));
        for (int i = 0; i < side; ++i) {
            columns[static_cast<std::size_t>(i)] = frame.columnTerm(i - 3);
            rows[static_cast<std::size_t>(i)] = frame.rowTerm(i - 3);
        }
        width = imageWidth;
        height = imageHeight;
    }
    Point centre(int r, int c) const { return columns[static_cast<std::size_t>(c)] + rows[static_cast<std::size_t>(r)]; }
    // Whether every module of the grid falls inside the image, exactly as onImage() finds it
    // cell by cell: a rounded sum never falls when one term grows, so the sums of the smallest
    // (largest) terms are the smallest (largest) of all cells.
    bool allInside(int side) const {
        const auto n = static_cast<std::ptrdiff_t>(side);
        const auto byX = [](const auto& p, const auto& q) { return p.x < q.x; };
        const auto byY = [](const auto& p, const auto& q) { return p.y < q.y; };
        const auto [columnXLow, columnXHigh] = std::minmax_element(columns.begin(), columns.begin() + n, byX);
        const auto [columnYLow, columnYHigh] = std::minmax_element(columns.begin(), columns.begin() + n, byY);
        const auto [rowXLow, rowXHigh] = std::minmax_element(rows.begin(), rows.begin() + n, byX);
        const auto [rowYLow, rowYHigh] = std::minmax_element(rows.begin(), rows.begin() + n, byY);
        const double extremes[8] = {columnXLow->x, columnXHigh->x, columnYLow->y, columnYHigh->y,
                                    rowXLow->x,    rowXHigh->x,    rowYLow->y,    rowYHigh->y};
        for (double e : extremes)
            if (!std::isfinite(e)) {
                // Infinities and NaN order badly; ask every cell.
                for (int r = 0; r < side; ++r)
                    for (int c = 0; c < side; ++c)
                        if (!onImage(centre(r, c), width, height)) return false;
                return true;
            }
        const double lowX = columnXLow->x + rowXLow->x, highX = columnXHigh->x + rowXHigh->x;
        const double lowY = columnYLow->y + rowYLow->y, highY = columnYHigh->y + rowYHigh->y;
        return lowX >= 0 && lowY >= 0 && highX < width && highY < height;
    }
    // The pixel of module (r, c) when the whole grid is known to be inside.
    std::uint8_t sample(const BinaryImage& image, int r, int c) const { return pixelAt(image, centre(r, c)); }
    static std::uint8_t pixelAt(const BinaryImage& image, Point p) { return image.at(static_cast<int>(p.x), static_cast<int>(p.y)); }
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
int formatAt(const BinaryImage& image, const ModuleFrame& frame, int maxErrors) {
    unsigned word = 0;
    for (int bit = 0; bit < 15; ++bit) {
        const ModuleCell cell = kFormatCells[static_cast<std::size_t>(bit)];
        const Point p = frame.at(cell.column - 3, cell.row - 3);
        if (!onImage(p, image.width, image.height)) return kOutside;
        word |= static_cast<unsigned>(Frame::pixelAt(image, p) & 1u) << bit;
    }
    return decodeFormatInfo(word, maxErrors);
}

// Whether the two timing patterns (row and column 6 between the separators) alternate on at least
// seven in ten modules, and on all but three of the first ten of each, next to the finders that
// place the grid: a wrong side or a triple of false finders rarely does, and the first few
// modules settle most of them for a few pixel reads where the first block's correction costs
// hundreds. Asked of one side's three frames at once (bit i for frames[i]), their origins the
// corner finder's centre, a quarter pixel less and a quarter pixel more on both axes: one walk
// reads all three, so that a side whose grids all fail, as nearly all do, ends once rather than
// three times, and the three share their products.
unsigned timingAlternates(const BinaryImage& image, const ModuleFrame (&frames)[3], int side) {
    const int length = side - 16;
    if (length <= 0) return 7;
    // Each coordinate of a module centre is a rounded product and sums of it, so along either
    // pattern it moves one way only: the pattern is on the image when both its ends are.
    const int last = 5 + length - 1;
    const auto endsOn = [&](const ModuleFrame& f) {
        return onImage(f.at(5, 3), image.width, image.height) && onImage(f.at(last, 3), image.width, image.height) &&
               onImage(f.at(3, 5), image.width, image.height) && onImage(f.at(3, last), image.width, image.height);
    };
    // Rounded sums never fall when a term grows, so no coordinate of frames[0] lies below that of
    // frames[1] (the origin a quarter pixel less) or above that of frames[2]: when the ends of
    // frames[1] clear the image's top and left and those of frames[2] its bottom and right, all
    // three frames' ends are on the image.
    const auto clears = [&](Point low, Point high) { return low.x >= 0 && low.y >= 0 && high.x < image.width && high.y < image.height; };
    const ModuleFrame &less = frames[1], &more = frames[2];
    unsigned alive = 0;
    if (clears(less.at(5, 3), more.at(5, 3)) && clears(less.at(last, 3), more.at(last, 3)) && clears(less.at(3, 5), more.at(3, 5)) &&
        clears(less.at(3, last), more.at(3, last)))
        alive = 7;
    else
        for (unsigned i = 0; i < 3; ++i) alive |= static_cast<unsigned>(endsOn(frames[i])) << i;
    if (alive == 0) return 0;
    // The frames differ in their origins alone. Module centres are summed as ModuleFrame::at
    // sums them, to the same bits: (du u + origin) + dv v, the products shared by the three.
    // A frame off the image reads another's pixels, whose verdict is dropped.
    const Vector u = frames[0].u, v = frames[0].v;
    const unsigned some = alive & 1u ? 0 : alive & 2u ? 1 : 2;
    double originX[3], originY[3], columnX[3], columnY[3];
    for (unsigned i = 0; i < 3; ++i) {
        const Point origin = frames[alive >> i & 1u ? i : some].origin;
        originX[i] = origin.x, originY[i] = origin.y;
        columnX[i] = 3 * u.x + origin.x, columnY[i] = 3 * u.y + origin.y;  // column 3: the column pattern
    }
    const double rowX = 3 * v.x, rowY = 3 * v.y;  // row 3: the row pattern
    const auto at = [&](double x, double y) { return static_cast<unsigned>(image.at(static_cast<int>(x), static_cast<int>(y))); };
    const auto wrongAt = [&](unsigned i, int k) {
        // Module 8 + k of row 6 and of column 6: dark on even modules.
        const unsigned light = static_cast<unsigned>(k & 1);
        const double along = 5 + k;
        const unsigned inRow = at((along * u.x + originX[i]) + rowX, (along * u.y + originY[i]) + rowY);
        const unsigned inColumn = at(columnX[i] + along * v.x, columnY[i] + along * v.y);
        return static_cast<int>(inRow == light) + static_cast<int>(inColumn == light);
    };
    // Beyond three wrong modules of the first ten, or beyond three in ten of both patterns:
    // 10 wrong > 6 length.
    const int most = 6 * length / 10, mostEarly = std::min(3, most);
    int wrong[3] = {};
    // Nearly every grid fails within the first ten modules; the few that pass them are followed
    // one by one, so that one long pattern does not drag the others along.
    const int early = std::min(length, 10);
    for (int k = 0; k < early && alive != 0; ++k)
        for (unsigned i = 0; i < 3; ++i) {
            wrong[i] += wrongAt(i, k);
            alive &= ~(static_cast<unsigned>(wrong[i] > mostEarly) << i);
        }
    for (unsigned i = 0; i < 3; ++i)
        for (int k = early; k < length && (alive >> i & 1u); ++k) {
            wrong[i] += wrongAt(i, k);
            alive &= ~(static_cast<unsigned>(wrong[i] > most) << i);
        }
    return alive;
}

}  // namespace

bool sampleGrid(const BinaryImage& image, const FinderCentre& corner, const FinderCentre& columnFinder,
                const FinderCentre& rowFinder, DecodeResult& result, WorkBudget& budget) {
    const int first = estimateSide(corner, columnFinder, rowFinder);
    const int sides[3] = {first, first - 4, first + 4};
    SampledSymbol symbol;
    Frame cells;
    for (int side : sides) {
        if (side < kMinSide || side > kMaxSide) continue;
        const int version = versionOfSide(side);
        const double span = side - 7;
        const Point centre{corner.x, corner.y};
        const Vector u = (Point{columnFinder.x, columnFinder.y} - centre) / span;
        const Vector v = (Point{rowFinder.x, rowFinder.y} - centre) / span;
        const ModuleFrame frames[3] = {{{corner.x + 0.0, corner.y + 0.0}, u, v}, {{corner.x - 0.25, corner.y - 0.25}, u, v},
                                       {{corner.x + 0.25, corner.y + 0.25}, u, v}};
        // The timing patterns first: a mirrored grid reads the very same pixels for them.
        const unsigned alternating = timingAlternates(image, frames, side);
        for (unsigned i = 0; i < 3; ++i) {
            const ModuleFrame& shifted = frames[i];
            // Two reads a timing module, charged like sampled cells.
            if (!budget.spend(8 * static_cast<std::int64_t>(side))) return false;
            if (!(alternating >> i & 1u)) continue;
            // A mirrored symbol lies with rows and columns swapped: its grid is sampled with the two
            // finders exchanged. Nearly half of all words lie within 3 bits of a format code, so that
            // second look takes a closer match.
            for (bool mirrored : {false, true}) {
                if (!budget.spend(16)) return false;
                const ModuleFrame frame = mirrored ? shifted.transposed() : shifted;
                // The reader rejects a grid whose format cells match no format code, so those fifteen
                // cells (rows and columns 0..8) are looked at before the whole grid is sampled, with
                // the same arithmetic as Frame.
                const int format = formatAt(image, frame, mirrored ? kMirroredFormatErrors : 3);
                if (format == kOutside) break;
                if (format < 0) continue;

                // A sampled cell and its share of the reading cost several units: the pixel reads miss the cache.
                if (!budget.spend(4 * static_cast<std::int64_t>(side) * side)) return false;
                cells.set(side, frame, image.width, image.height);

                // A grid with a module outside the image is never read.
                if (!cells.allInside(side) || !firstBlockCorrects(image, cells, version, format)) continue;
                symbol.side = side;
                symbol.grid.assign(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), 0);
                for (int r = 0; r < side; ++r)
                    for (int c = 0; c < side; ++c) symbol.grid[static_cast<std::size_t>(r * side + c)] = cells.sample(image, r, c);
                // Module centre (c, r) lies at the origin + (c - 3) u + (r - 3) v; the symbol's edges half a module out.
                const double far = side - 3.5;
                symbol.corners = {frame.at(-3.5, -3.5), frame.at(far, -3.5), frame.at(far, far), frame.at(-3.5, far)};
                symbol.mirrored = mirrored;
                if (readSampledSymbol(symbol, result)) return true;
            }
        }
    }
    return false;
}

}  // namespace qr
