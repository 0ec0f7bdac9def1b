#include "qr/encode/layout.h"

#include <cstdlib>
#include <stdexcept>

namespace qr {

std::uint8_t& QrSymbol::moduleAt(int row, int column) {
    if (row < 0 || column < 0 || row >= side || column >= side) throw std::out_of_range("module outside symbol");
    return modules.at(static_cast<std::size_t>(row) * static_cast<std::size_t>(side) + static_cast<std::size_t>(column));
}

std::uint8_t& QrSymbol::functionAt(int row, int column) {
    if (row < 0 || column < 0 || row >= side || column >= side) throw std::out_of_range("module outside symbol");
    return isFunction.at(static_cast<std::size_t>(row) * static_cast<std::size_t>(side) + static_cast<std::size_t>(column));
}

namespace {

void setFunction(QrSymbol& s, int row, int column, bool dark) {
    s.moduleAt(row, column) = dark ? 1 : 0;
    s.functionAt(row, column) = 1;
}

}  // namespace

void QrSymbol::drawFinderPattern(int x, int y) {
    for (int dy = -1; dy <= 7; ++dy) {
        for (int dx = -1; dx <= 7; ++dx) {
            const int r = y + dy, c = x + dx;
            if (r < 0 || c < 0 || r >= side || c >= side) continue;
            const int d = std::max(std::abs(dx - 3), std::abs(dy - 3));
            setFunction(*this, r, c, d != 2 && d != 4);
        }
    }
}

void QrSymbol::drawAlignmentPatterns(int version) {
    const std::vector<int> p = alignmentPositions(version);
    const std::size_t count = p.size();
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = 0; j < count; ++j) {
            if ((i == 0 && j == 0) || (i == 0 && j == count - 1) || (i == count - 1 && j == 0)) continue;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    setFunction(*this, p[j] + dy, p[i] + dx, std::max(std::abs(dx), std::abs(dy)) != 1);
        }
    }
}

int formatInformation(int level, int mask) {
    return formatInfoBits(level * 8 + mask);
}

void QrSymbol::drawFormatBits(int level, int mask) {
    const int bits = formatInformation(level, mask);
    auto bit = [bits](int i) { return ((bits >> i) & 1) != 0; };

    for (int i = 0; i < 15; ++i) {
        const ModuleCell cell = kFormatCells[static_cast<std::size_t>(i)];
        setFunction(*this, cell.row, cell.column, bit(i));
    }
    for (int i = 0; i < 15; ++i) {
        const ModuleCell cell = secondFormatCell(i, side);
        setFunction(*this, cell.row, cell.column, bit(i));
    }
    setFunction(*this, side - 8, 8, true);
}

void QrSymbol::drawVersionInfo(int version) {
    const int bits = versionInfoBits(version);
    for (int i = 0; i < 18; ++i) {
        const bool dark = ((bits >> i) & 1) != 0;
        for (int copy = 0; copy < 2; ++copy) {
            const ModuleCell cell = versionCell(i, copy, side);
            setFunction(*this, cell.row, cell.column, dark);
        }
    }
}

void layOutSymbol(QrSymbol& s, int version) {
    if (version < 1 || version > 40) throw std::out_of_range("version outside 1 to 40");
    s.side = 4 * version + 17;
    const auto cells = static_cast<std::size_t>(s.side) * static_cast<std::size_t>(s.side);
    s.modules.assign(cells, 0);
    s.isFunction.assign(cells, 0);
    // The format and version areas and the dark module stay light until the mask is chosen.
    markFunctionModules(s.isFunction, version);

    s.drawFinderPattern(0, 0);
    s.drawFinderPattern(s.side - 7, 0);
    s.drawFinderPattern(0, s.side - 7);
    s.drawAlignmentPatterns(version);
    // Dark on even cells; where an alignment pattern crosses a timing line it is dark there too.
    for (int k = 8; k <= s.side - 9; k += 2) {
        s.moduleAt(k, 6) = 1;
        s.moduleAt(6, k) = 1;
    }
}

void placeCodewords(QrSymbol& s, const std::vector<std::uint8_t>& codewords) {
    const auto n = static_cast<std::size_t>(s.side);
    if (s.side < 1 || s.modules.size() != n * n || s.isFunction.size() != n * n)
        throw std::out_of_range("symbol arrays do not match its side");
    const std::size_t totalBits = 8 * codewords.size();
    std::size_t m = 0;
    forEachDataCell(s.isFunction, s.side, [&](int row, int column) {
        std::uint8_t bit = 0;
        if (m < totalBits) {
            bit = static_cast<std::uint8_t>((codewords[m / 8] >> (7 - m % 8)) & 1u);
            ++m;
        }
        s.modules[static_cast<std::size_t>(row) * n + static_cast<std::size_t>(column)] = bit;
    });
}

}  // namespace qr
