#pragma once
// Reads one sampled module grid: format information, unmasking, codeword extraction.
#include <cstdint>
#include <string>
#include <vector>

#include "qr/decode/decode.h"
#include "qr/symbol/function_map.h"

namespace qr {

// side * side cells, row-major, exactly 1 dark and 0 light; the reader unmasks it in place.
using ModuleGrid = std::vector<std::uint8_t>;

// Bit errors allowed in format information read transposed, where a loose match would send
// many misread grids on to be read in full.
constexpr int kMirroredFormatErrors = 2;

// The 15-bit format word from the copy beside the top-left finder.
unsigned readFormatWord(const ModuleGrid& grid, int side);

// All codewords of an unmasked grid in placement order, skipping the cells marked in map;
// remainder bits are dropped.
std::vector<std::uint8_t> readCodewords(const ModuleGrid& grid, const FunctionMap& map, int side);

// Decodes the grid (side = sideOfVersion(version), trusted), read transposed when only the transpose
// has valid format information (a mirrored symbol); a grid of side 73 or less that reads as no
// Model 2 symbol is tried as Model 1 (readModel1Symbol). Fills everything of result but the text,
// charset and corners; result is replaced only on success. The string form gives the bytes, and
// false for a symbol with no data.
bool readSymbol(ModuleGrid& grid, int side, int version, DecodeResult& result);
bool readSymbol(ModuleGrid& grid, int side, int version, std::string& text);

// What a sampler hands the reader: the grid as sampled, the corners of the sampled square in
// image pixels (top-left, top-right, bottom-right, bottom-left of the grid as it lies), whether
// the sampler swapped rows and columns, and whether the second format copy may stand in for
// a first that does not read.
struct SampledSymbol {
    ModuleGrid grid;
    int side = 0;
    Quadrilateral corners{};
    bool mirrored = false;
    bool secondFormatCopy = false;
};

// Reads the sampled grid (unmasking it in place) into result, corners and mirroring as the
// symbol lies in the image; result is replaced only on success.
bool readSampledSymbol(SampledSymbol& symbol, DecodeResult& result);

}  // namespace qr
