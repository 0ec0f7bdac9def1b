/*
 * Retries a failed read with the other copy of the format information. The second word is written
 * over the first copy's cells of a fresh grid copy, so readSymbol needs no knowledge of where the
 * word came from.
 */
#include "qr/decode/read/format_second_copy.h"

#include "qr/symbol/format_info.h"

namespace qr {
namespace {

std::size_t at(int side, int r, int c) { return static_cast<std::size_t>(r) * static_cast<std::size_t>(side) + static_cast<std::size_t>(c); }

// Puts a word into the first copy's cells, so that the reader takes it.
void writeFirstFormatWord(ModuleGrid& grid, int side, unsigned word) {
    const auto bit = [&](int i) { return static_cast<std::uint8_t>((word >> i) & 1u); };
    for (int i = 0; i < 15; ++i) {
        const ModuleCell cell = kFormatCells[static_cast<std::size_t>(i)];
        grid[at(side, cell.row, cell.column)] = bit(i);
    }
}

}  // namespace

unsigned readSecondFormatWord(const ModuleGrid& grid, int side) {
    unsigned word = 0;
    for (int i = 0; i < 15; ++i) {
        const ModuleCell cell = secondFormatCell(i, side);
        word |= static_cast<unsigned>(grid[at(side, cell.row, cell.column)] & 1u) << i;
    }
    return word;
}

bool readSymbolEitherFormat(const ModuleGrid& grid, int side, int version, DecodeResult& result) {
    // readSymbol unmasks and may transpose the grid it is given, so it works on a copy and the
    // format words below come from the untouched cells.
    ModuleGrid copy = grid;
    if (readSymbol(copy, side, version, result)) return true;
    const int first = decodeFormatInfo(readFormatWord(grid, side));
    const unsigned secondWord = readSecondFormatWord(grid, side);
    const int second = decodeFormatInfo(secondWord);
    // An equal format would repeat the same level and mask and fail again. A negative first with a
    // valid second differs, and so is retried.
    if (second < 0 || second == first) return false;
    copy = grid;
    // The word goes in as read, bit errors included; readSymbol decodes it again.
    writeFirstFormatWord(copy, side, secondWord);
    return readSymbol(copy, side, version, result);
}

}  // namespace qr
