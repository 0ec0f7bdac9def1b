/*
 * Lists the cells that carry a version's codeword bits: function modules are marked first, then
 * the remaining cells are walked in placement order, and the finished table is kept for later
 * calls.
 */
#include "qr/decode/codeword_cells.h"

#include <array>
#include <mutex>

#include "qr/decode/function_map.h"

namespace qr {
namespace {

CodewordCells makeCells(int version) {
    const int side = 4 * version + 17;
    FunctionMap map(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), 0);
    buildFunctionMap(map, side, version);
    CodewordCells cells;
    forEachDataCell(map, side, [&](int row, int column) {
        std::uint8_t masks = 0;
        for (int mask = 0; mask < 8; ++mask)
            if (maskHolds(mask, row, column)) masks = static_cast<std::uint8_t>(masks | (1u << mask));
        cells.rows.push_back(static_cast<std::uint8_t>(row));
        cells.columns.push_back(static_cast<std::uint8_t>(column));
        cells.masks.push_back(masks);
    });
    // Version 2 has 359 data cells, so 352 stay, which is 44 codewords, and 7 are dropped.
    const std::size_t whole = cells.rows.size() / 8 * 8;  // remainder bits belong to no codeword
    cells.rows.resize(whole);
    cells.columns.resize(whole);
    cells.masks.resize(whole);
    return cells;
}

}  // namespace

const CodewordCells& codewordCells(int version) {
    static std::array<std::once_flag, 41> made;
    static std::array<CodewordCells, 41> cells;
    const std::size_t v = static_cast<std::size_t>(version);
    // Concurrent first callers wait here until the table is complete; version indexes both arrays
    // unchecked, so it must be 1 to 40.
    std::call_once(made[v], [&] { cells[v] = makeCells(version); });
    return cells[v];
}

}  // namespace qr
