/*
 * Builds a symbol in stages that share its module array. layOutSymbol sizes the array and draws
 * the patterns that don't depend on the mask, and placeCodewords then fills the cells the function
 * map leaves free. The format bits are drawn separately because they name the mask, which is
 * chosen only once the data is in place. Patterns go through a bounds-checked setter, so a wrong
 * coordinate throws instead of landing in another row.
 */
#include "qr/encode/layout.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "qr/symbol/format_info.h"
#include "qr/symbol/function_map.h"
#include "qr/symbol/version.h"

namespace qr {

std::uint8_t QrSymbol::moduleAt(int row, int column) const {
    if (row < 0 || column < 0 || row >= side || column >= side) throw std::out_of_range("module outside symbol");
    return modules.at(static_cast<std::size_t>(row) * static_cast<std::size_t>(side) + static_cast<std::size_t>(column));
}

namespace {

void setModule(QrSymbol& s, int row, int column, bool dark) {
    if (row < 0 || column < 0 || row >= s.side || column >= s.side) throw std::out_of_range("module outside symbol");
    s.modules.at(static_cast<std::size_t>(row) * static_cast<std::size_t>(s.side) + static_cast<std::size_t>(column)) = dark ? 1 : 0;
}

// Draws square rings by their distance d from the centre: 0 and 1 form the dark 3x3 core, 2 is
// light, 3 is the dark border and 4 the light separator.
void drawFinderPattern(QrSymbol& s, int x, int y) {
    for (int dy = -1; dy <= 7; ++dy) {
        for (int dx = -1; dx <= 7; ++dx) {
            const int r = y + dy, c = x + dx;
            // In a symbol corner part of the separator lies outside the matrix, where setModule
            // would throw.
            if (r < 0 || c < 0 || r >= s.side || c >= s.side) continue;
            const int d = std::max(std::abs(dx - 3), std::abs(dy - 3));
            setModule(s, r, c, d != 2 && d != 4);
        }
    }
}

void drawAlignmentPatterns(QrSymbol& s, int version) {
    forEachAlignmentCentre(version, [&](int row, int column) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) setModule(s, row + dy, column + dx, std::max(std::abs(dx), std::abs(dy)) != 1);
    });
}

}  // namespace

int formatInformation(int level, int mask) {
    return formatInfoBits(level * 8 + mask);
}

void drawFormatBits(QrSymbol& s, int level, int mask) {
    const int bits = formatInformation(level, mask);
    auto bit = [bits](int i) { return ((bits >> i) & 1) != 0; };

    // Index 0 is the lowest bit in both copies; only the second copy's cells move with the side.
    for (int i = 0; i < 15; ++i) {
        const ModuleCell cell = kFormatCells[static_cast<std::size_t>(i)];
        setModule(s, cell.row, cell.column, bit(i));
    }
    for (int i = 0; i < 15; ++i) {
        const ModuleCell cell = secondFormatCell(i, s.side);
        setModule(s, cell.row, cell.column, bit(i));
    }
    setModule(s, s.side - 8, 8, true);
}

void drawVersionInfo(QrSymbol& s, int version) {
    const int bits = versionInfoBits(version);
    for (int i = 0; i < 18; ++i) {
        const bool dark = ((bits >> i) & 1) != 0;
        for (int copy = 0; copy < 2; ++copy) {
            const ModuleCell cell = versionCell(i, copy, s.side);
            setModule(s, cell.row, cell.column, dark);
        }
    }
}

void layOutSymbol(QrSymbol& s, int version) {
    if (version < kMinVersion || version > kMaxVersion) throw std::out_of_range("version outside 1 to 40");
    s.side = sideOfVersion(version);
    s.modules.assign(static_cast<std::size_t>(s.side) * static_cast<std::size_t>(s.side), 0);

    drawFinderPattern(s, 0, 0);
    drawFinderPattern(s, s.side - 7, 0);
    drawFinderPattern(s, 0, s.side - 7);
    drawAlignmentPatterns(s, version);
    // Dark on even cells; where an alignment pattern crosses a timing line it is dark there too.
    for (int k = 8; k <= s.side - 9; k += 2) {
        setModule(s, k, 6, true);
        setModule(s, 6, k, true);
    }
}

void placeCodewords(QrSymbol& s, const std::vector<std::uint8_t>& codewords) {
    const auto n = static_cast<std::size_t>(s.side);
    const int version = versionOfSide(s.side);
    // The last side test also rejects sizes between versions, such as 22. The writes below index
    // modules directly and rely on this check.
    if (s.side < kMinSide || s.side > kMaxSide || sideOfVersion(version) != s.side || s.modules.size() != n * n)
        throw std::out_of_range("symbol arrays do not match its side");
    const FunctionMap& map = functionMap(version);
    const std::size_t totalBits = 8 * codewords.size();
    std::size_t m = 0;
    forEachDataCell(map, s.side, [&](int row, int column) {
        std::uint8_t bit = 0;
        // Bits leave each codeword highest first: m = 10 reads codewords[1] shifted right by 5.
        // Data cells beyond the last codeword are remainder bits and become 0.
        if (m < totalBits) {
            bit = static_cast<std::uint8_t>((codewords[m / 8] >> (7 - m % 8)) & 1u);
            ++m;
        }
        s.modules[static_cast<std::size_t>(row) * n + static_cast<std::size_t>(column)] = bit;
    });
}

}  // namespace qr
