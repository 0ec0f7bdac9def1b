/*
 * Works out where the alignment patterns sit and marks every module that carries no codeword bits.
 * markFunctionModules takes its centres from alignmentPositions; areas may overlap, since marking
 * only ever writes 1.
 */
#include "qr/encode/symbol_constants.h"

namespace qr {

std::vector<int> alignmentPositions(int version) {
    if (version < 2) return {};
    const int count = version / 7 + 2;
    // Version 7 gives 2 * (35 / 4) = 16 and so 6, 22, 38. Version 32 is an exception, as the
    // formula would give 28.
    const int step = version == 32 ? 26 : 2 * ((4 * version + 2 * (version / 7) + 5) / (2 * (version / 7) + 2));
    std::vector<int> positions{6};
    // Runs down from the far edge and inserts behind the 6, which keeps the list ascending and
    // leaves any uneven gap next to the 6.
    for (int c = 4 * version + 17 - 7; static_cast<int>(positions.size()) < count; c -= step)
        positions.insert(positions.begin() + 1, c);
    return positions;
}

bool markFunctionModules(std::vector<std::uint8_t>& map, int version) {
    if (version < 1 || version > 40) return false;
    const int side = 4 * version + 17;
    if (map.size() != static_cast<std::size_t>(side) * static_cast<std::size_t>(side)) return false;
    const auto mark = [&](int row, int column) { map[static_cast<std::size_t>(row) * static_cast<std::size_t>(side) + static_cast<std::size_t>(column)] = 1; };
    const auto square = [&](int row0, int column0, int size) {
        for (int r = row0; r < row0 + size; ++r)
            for (int c = column0; c < column0 + size; ++c) mark(r, c);
    };

    // Each finder with the separator on its inner sides.
    square(0, 0, 8);
    square(0, side - 8, 8);
    square(side - 8, 0, 8);
    for (int i = 0; i < 15; ++i) {
        mark(kFormatCells[static_cast<std::size_t>(i)].row, kFormatCells[static_cast<std::size_t>(i)].column);
        const ModuleCell second = secondFormatCell(i, side);
        mark(second.row, second.column);
    }
    // The dark module, which belongs to neither format copy.
    mark(side - 8, 8);
    for (int i = 8; i <= side - 9; ++i) {
        mark(6, i);
        mark(i, 6);
    }
    const std::vector<int> centres = alignmentPositions(version);
    // Avoids wrapping below zero for version 1, which has no centres.
    const std::size_t last = centres.empty() ? 0 : centres.size() - 1;
    for (std::size_t i = 0; i < centres.size(); ++i)
        for (std::size_t j = 0; j < centres.size(); ++j) {
            // Version 2 has centres 6 and 18, so only the pattern at (18, 18) remains.
            if ((i == 0 && j == 0) || (i == 0 && j == last) || (i == last && j == 0)) continue;
            square(centres[j] - 2, centres[i] - 2, 5);
        }
    if (version >= 7)
        for (int i = 0; i < 18; ++i)
            for (int copy = 0; copy < 2; ++copy) mark(versionCell(i, copy, side).row, versionCell(i, copy, side).column);
    return true;
}

}  // namespace qr
