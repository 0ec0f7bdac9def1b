/*
 * Gives a sampled grid a second try through the other copy of its format word. The grid is first
 * read as it stands; if that fails and the second copy decodes to a different format, that word
 * replaces the first copy's cells for another reading.
 */
#include "qr/decode/format_second_copy.h"

namespace qr {
namespace {

std::size_t at(int side, int r, int c) { return static_cast<std::size_t>(r) * static_cast<std::size_t>(side) + static_cast<std::size_t>(c); }

// Puts a word into the first copy's cells, so that the reader takes it.
void writeFirstFormatWord(ModuleGrid& grid, int side, unsigned word) {
    const auto bit = [&](int i) { return static_cast<std::uint8_t>((word >> i) & 1u); };
    // Row 6 and column 6 hold the timing patterns, so the word steps over them: bit 6 goes to row
    // 7 and bit 9 to column 5.
    for (int i = 0; i <= 5; ++i) grid[at(side, i, 8)] = bit(i);
    grid[at(side, 7, 8)] = bit(6);
    grid[at(side, 8, 8)] = bit(7);
    grid[at(side, 8, 7)] = bit(8);
    for (int i = 9; i <= 14; ++i) grid[at(side, 8, 14 - i)] = bit(i);
}

}  // namespace

unsigned readSecondFormatWord(const ModuleGrid& grid, int side) {
    unsigned word = 0;
    for (int i = 0; i <= 7; ++i) word |= static_cast<unsigned>(grid[at(side, 8, side - 1 - i)] & 1u) << i;
    // For side 21 these bits come from rows 14 to 20.
    for (int i = 8; i <= 14; ++i) word |= static_cast<unsigned>(grid[at(side, side - 15 + i, 8)] & 1u) << i;
    return word;
}

bool readSymbolEitherFormat(const ModuleGrid& grid, int side, int version, DecodeResult& result) {
    ModuleGrid copy = grid;
    if (readSymbol(copy, side, version, result)) return true;
    const int first = decodeFormatInfo(readFormatWord(grid, side));
    const unsigned secondWord = readSecondFormatWord(grid, side);
    const int second = decodeFormatInfo(secondWord);
    // An equal format would only repeat the reading that failed.
    if (second < 0 || second == first) return false;
    copy = grid;
    writeFirstFormatWord(copy, side, secondWord);
    return readSymbol(copy, side, version, result);
}

}  // namespace qr
