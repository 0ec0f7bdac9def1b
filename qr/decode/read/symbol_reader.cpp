#include "qr/decode/read/symbol_reader.h"

#include <array>
#include <bit>
#include <utility>

#include "qr/decode/read/codeword_cells.h"
#include "qr/decode/read/data_codewords.h"
#include "qr/decode/read/format_second_copy.h"
#include "qr/decode/read/model1_reader.h"
#include "qr/symbol/format_info.h"
#include "qr/symbol/mask.h"
#include "qr/symbol/version.h"

namespace qr {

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

// Reads the grid as it lies; on failure the grid is as it was (the mask is its own inverse).
bool readAsItLies(ModuleGrid& grid, int side, int version, const FunctionMap& map, int maxErrors, DecodeResult& read) {
    const int format = decodeFormatInfo(readFormatWord(grid, side), maxErrors);
    if (format < 0) return false;
    const int mask = format % 8;
    const int level = format / 8;
    applyDataMask(grid.data(), map.data(), side, mask);
    if (!decodeDataCodewords(readCodewords(grid, map, side), version, level, read)) {
        applyDataMask(grid.data(), map.data(), side, mask);
        return false;
    }
    read.level = level;
    read.mask = mask;
    return true;
}

}  // namespace

bool readSymbol(ModuleGrid& grid, int side, int version, DecodeResult& result) {
    FunctionMap map(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), 0);
    markFunctionModules(map, version);
    DecodeResult read;
    bool mirrored = false;
    if (!readAsItLies(grid, side, version, map, 3, read)) {
        // A mirror image samples as the transpose. Its format cells, read as they lie, match
        // some code about half the time, so the transpose is tried whenever the grid fails.
        transpose(grid, side);
        if (!readAsItLies(grid, side, version, map, kMirroredFormatErrors, read)) {
            transpose(grid, side);
            return readModel1Symbol(grid, side, result);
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
    if (!readSymbol(grid, side, version, result) || result.bytes.empty()) return false;
    text = std::move(result.bytes);
    return true;
}

bool readSampledSymbol(SampledSymbol& symbol, DecodeResult& result) {
    const int version = versionOfSide(symbol.side);
    if (!(symbol.secondFormatCopy ? readSymbolEitherFormat(symbol.grid, symbol.side, version, result)
                                  : readSymbol(symbol.grid, symbol.side, version, result)))
        return false;
    // A grid the reader transposed has its corners exchanged too.
    result.corners = result.mirrored ? transposed(symbol.corners) : symbol.corners;
    result.mirrored = result.mirrored != symbol.mirrored;
    return true;
}

}  // namespace qr
