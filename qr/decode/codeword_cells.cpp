#include "qr/decode/codeword_cells.h"

#include <array>
#include <mutex>

#include "qr/decode/function_map.h"

namespace qr {
namespace {

// The walk of readCodewords: column pairs from the right, upwards and downwards in turn.
CodewordCells makeCells(int version) {
    const int side = 4 * version + 17;
    FunctionMap map(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), 0);
    buildFunctionMap(map, side, version);
    CodewordCells cells;
    bool upward = true;
    for (int x = side - 1; x > 0; x -= 2) {
        if (x == 6) x = 5;
        for (int step = 0; step < side; ++step) {
            const int row = upward ? side - 1 - step : step;
            for (int column = x; column >= x - 1; --column) {
                if (map[static_cast<std::size_t>(row * side + column)]) continue;
                std::uint8_t masks = 0;
                for (int mask = 0; mask < 8; ++mask)
                    if (maskHolds(mask, row, column)) masks = static_cast<std::uint8_t>(masks | (1u << mask));
                cells.rows.push_back(static_cast<std::uint8_t>(row));
                cells.columns.push_back(static_cast<std::uint8_t>(column));
                cells.masks.push_back(masks);
            }
        }
        upward = !upward;
    }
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
    std::call_once(made[v], [&] { cells[v] = makeCells(version); });
    return cells[v];
}

}  // namespace qr
