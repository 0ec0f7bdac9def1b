/*
 * Builds the map of modules that carry no codeword bits by stamping each pattern's cells with 1,
 * and keeps one finished map per version. Stamps may overlap, since marking a cell twice changes
 * nothing.
 */
#include "qr/symbol/function_map.h"

#include <array>
#include <mutex>

#include "qr/symbol/format_info.h"
#include "qr/symbol/version.h"

namespace qr {

bool markFunctionModules(std::vector<std::uint8_t>& map, int version) {
    // Both checks come before the first write, which keeps a rejected map untouched.
    if (version < kMinVersion || version > kMaxVersion) return false;
    const int side = sideOfVersion(version);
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
    // The dark module: the second format copy starts one row lower in column 8, at side - 7.
    mark(side - 8, 8);
    // The timing patterns run between the separators, which end at 7 and resume at side - 8.
    for (int i = 8; i <= side - 9; ++i) {
        mark(6, i);
        mark(i, 6);
    }
    forEachAlignmentCentre(version, [&](int row, int column) { square(row - 2, column - 2, 5); });
    if (version >= 7)
        for (int i = 0; i < 18; ++i)
            for (int copy = 0; copy < 2; ++copy) mark(versionCell(i, copy, side).row, versionCell(i, copy, side).column);
    return true;
}

const FunctionMap& functionMap(int version) {
    static std::array<std::once_flag, kMaxVersion + 1> made;
    static std::array<FunctionMap, kMaxVersion + 1> maps;
    const auto v = static_cast<std::size_t>(version);
    // at() throws for a version beyond the array, negative ones included as they wrap. Each
    // version has its own flag, so threads asking for the same one wait for a single build.
    std::call_once(made.at(v), [&] {
        const auto side = static_cast<std::size_t>(sideOfVersion(version));
        maps[v].assign(side * side, 0);
        markFunctionModules(maps[v], version);
    });
    return maps[v];
}

}  // namespace qr
