#include "qr/decode/symbol_reader.h"

#include <array>
#include <bit>
#include <utility>

#include "qr/decode/codeword_cells.h"
#include "qr/decode/data_codewords.h"
#include "qr/decode/format_second_copy.h"
#include "qr/decode/function_map.h"
#include "qr/encode/symbol_constants.h"

namespace qr {
namespace {

// For every 15-bit word, the code within 3 bits of it, or -1. Codes lie at least 7 bits apart,
// so the spheres of radius 3 around them do not overlap and each word has at most one entry.
std::array<std::int8_t, 1 << 15> makeFormatTable() {
    std::array<std::int8_t, 1 << 15> table;
    table.fill(-1);
    for (int index = 0; index < 32; ++index) {
        const unsigned code = kFormatCodes[static_cast<std::size_t>(index)];
        table[code] = static_cast<std::int8_t>(index);
        for (int a = 0; a < 15; ++a) {
            table[code ^ (1u << a)] = static_cast<std::int8_t>(index);
            for (int b = a + 1; b < 15; ++b) {
                table[code ^ (1u << a) ^ (1u << b)] = static_cast<std::int8_t>(index);
                for (int c = b + 1; c < 15; ++c) table[code ^ (1u << a) ^ (1u << b) ^ (1u << c)] = static_cast<std::int8_t>(index);
            }
        }
    }
    return table;
}

}  // namespace

int decodeFormatInfo(unsigned formatWord, int maxErrors) {
    // Sampling tries many grids per image, and most of them fail here.
    static const std::array<std::int8_t, 1 << 15> table = makeFormatTable();
    const int index = table[formatWord & 0x7FFFu];
    if (index < 0 || maxErrors >= 3) return index;
    return std::popcount((formatWord ^ kFormatCodes[static_cast<std::size_t>(index)]) & 0x7FFFu) <= maxErrors ? index : -1;
}

unsigned readFormatWord(const ModuleGrid& grid, int side) {
    const auto cell = [&](int r, int c) { return static_cast<unsigned>(grid[static_cast<std::size_t>(r * side + c)]); };
    unsigned word = 0;
    for (int i = 0; i < 15; ++i) {
        const ModuleCell at = kFormatCells[static_cast<std::size_t>(i)];
        word |= cell(at.row, at.column) << i;
    }
    return word;
}

std::vector<std::uint8_t> readCodewords(const ModuleGrid& grid, const FunctionMap& map, int side) {
    std::vector<std::uint8_t> codewords;
    codewords.reserve(static_cast<std::size_t>(side) * static_cast<std::size_t>(side) / 8);
    unsigned current = 0;
    int bits = 0;
    // Remainder bits that make no whole byte are dropped.
    forEachDataCell(map, side, [&](int row, int column) {
        current = (current << 1) | (grid[static_cast<std::size_t>(row * side + column)] & 1u);
        if (++bits == 8) {
            codewords.push_back(static_cast<std::uint8_t>(current));
            current = 0;
            bits = 0;
        }
    });
    return codewords;
}

namespace {

void transpose(ModuleGrid& grid, int side) {
    for (int r = 0; r < side; ++r)
        for (int c = r + 1; c < side; ++c)
            std::swap(grid[static_cast<std::size_t>(r * side + c)], grid[static_cast<std::size_t>(c * side + r)]);
}

}  // namespace

namespace {

void applyMask(ModuleGrid& grid, const FunctionMap& map, int side, int mask) {
    for (int r = 0; r < side; ++r) {
        const std::uint8_t* pattern = kMaskPatterns[static_cast<std::size_t>(mask)][static_cast<std::size_t>(r % 12)].data();
        std::uint8_t* row = grid.data() + static_cast<std::size_t>(r * side);
        const std::uint8_t* functions = map.data() + static_cast<std::size_t>(r * side);
        for (int c = 0, j = 0; c < side; ++c, j = j == 5 ? 0 : j + 1) row[c] ^= static_cast<std::uint8_t>(pattern[j] & (functions[c] ^ 1));
    }
}

// Reads the grid as it lies; on failure the grid is as it was (the mask is its own inverse).
bool readAsItLies(ModuleGrid& grid, int side, int version, const FunctionMap& map, int maxErrors, DecodeResult& read) {
    const int format = decodeFormatInfo(readFormatWord(grid, side), maxErrors);
    if (format < 0) return false;
    const int mask = format % 8;
    const int level = format / 8;
    applyMask(grid, map, side, mask);
    if (!decodeDataCodewords(readCodewords(grid, map, side), version, level, read)) {
        applyMask(grid, map, side, mask);
        return false;
    }
    read.level = level;
    read.mask = mask;
    return true;
}

}  // namespace

bool readSymbol(ModuleGrid& grid, int side, int version, DecodeResult& result) {
    FunctionMap map(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), 0);
    buildFunctionMap(map, side, version);
    DecodeResult read;
    bool mirrored = false;
    if (!readAsItLies(grid, side, version, map, 3, read)) {
        // A mirror image samples as the transpose. Its format cells, read as they lie, match
        // some code about half the time, so the transpose is tried whenever the grid fails.
        transpose(grid, side);
        if (!readAsItLies(grid, side, version, map, kMirroredFormatErrors, read)) {
            transpose(grid, side);
            return false;
        }
        mirrored = true;
    }
    read.model = 2;
    read.version = version;
    read.mirrored = mirrored;
    result = std::move(read);
    return true;
}

bool readSymbol(ModuleGrid& grid, int side, int version, std::string& text) {
    DecodeResult result;
    if (!readSymbol(grid, side, version, result)) return false;
    text = std::move(result.bytes);
    return true;
}

bool readSampledSymbol(SampledSymbol& symbol, DecodeResult& result) {
    const int version = (symbol.side - 17) / 4;
    if (!(symbol.secondFormatCopy ? readSymbolEitherFormat(symbol.grid, symbol.side, version, result)
                                  : readSymbol(symbol.grid, symbol.side, version, result)))
        return false;
    // A grid the reader transposed has its corners exchanged too.
    result.corners = result.mirrored ? transposed(symbol.corners) : symbol.corners;
    result.mirrored = result.mirrored != symbol.mirrored;
    return true;
}

}  // namespace qr
