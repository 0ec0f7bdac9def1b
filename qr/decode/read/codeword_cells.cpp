/*
 * Lists a version's data cells in placement order as three parallel arrays, row, column and mask
 * bits, and keeps the lists for the life of the program. codewordCells builds a version's entry on
 * its first request, under that version's own once_flag, so threads asking for it at the same time
 * wait for one build and then share the same object.
 */
#include "qr/decode/read/codeword_cells.h"

#include <array>
#include <mutex>

#include "qr/symbol/function_map.h"
#include "qr/symbol/mask.h"
#include "qr/symbol/version.h"

namespace qr {
namespace {

CodewordCells makeCells(int version) {
    const int side = sideOfVersion(version);
    CodewordCells cells;
    forEachDataCell(functionMap(version), side, [&](int row, int column) {
        std::uint8_t masks = 0;
        for (int mask = 0; mask < 8; ++mask)
            if (maskCondition(mask, row, column)) masks = static_cast<std::uint8_t>(masks | (1u << mask));
        // A side is at most 177 modules, so a coordinate fits one byte.
        cells.rows.push_back(static_cast<std::uint8_t>(row));
        cells.columns.push_back(static_cast<std::uint8_t>(column));
        cells.masks.push_back(masks);
    });
    // Version 2, for example, has 359 data cells: 359 / 8 * 8 = 352, and the last 7 go.
    const std::size_t whole = cells.rows.size() / 8 * 8;  // remainder bits belong to no codeword
    cells.rows.resize(whole);
    cells.columns.resize(whole);
    cells.masks.resize(whole);
    return cells;
}

}  // namespace

const CodewordCells& codewordCells(int version) {
    static std::array<std::once_flag, kMaxVersion + 1> made;
    static std::array<CodewordCells, kMaxVersion + 1> cells;
    const std::size_t v = static_cast<std::size_t>(version);
    std::call_once(made[v], [&] { cells[v] = makeCells(version); });
    return cells[v];
}

}  // namespace qr
