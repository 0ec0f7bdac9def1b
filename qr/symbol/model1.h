#pragma once
// The fixed parts of QR Code Model 1 (versions 1 to 14, sides 21 to 73): its format mask, its
// blocks, the extension patterns that stand where Model 2 has alignment patterns, and the walk
// of the codeword bits. Finders, timing, format cells and data masks are Model 2's.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "qr/symbol/format_info.h"
#include "qr/symbol/version.h"

namespace qr {

constexpr int kModel1MaxVersion = 14;
constexpr int kModel1MaxSide = sideOfVersion(kModel1MaxVersion);

// The same BCH-coded format bits as Model 2, masked with another word.
constexpr unsigned kModel1FormatMask = 0x2825;

// Every Model 1 format word, indexed by level * 8 + mask.
constexpr std::array<unsigned, 32> kModel1FormatCodes = [] {
    std::array<unsigned, 32> codes{};
    for (int data = 0; data < 32; ++data)
        codes[static_cast<std::size_t>(data)] = static_cast<unsigned>(formatInfoBits(data) ^ kFormatMask) ^ kModel1FormatMask;
    return codes;
}();

// The Model 1 format code nearest a 15-bit word, as level * 8 + mask; -1 when even the nearest
// differs in more than 2 bits. Model 1 and Model 2 codes lie 5 bits apart or more, so a word
// taken here is always nearer to Model 1 than to any Model 2 code.
int decodeModel1FormatInfo(unsigned formatWord);

// Every block of a symbol has the same size; the blocks follow each other whole (data of all
// blocks, then their error correction), and leftover codewords after them carry nothing.
struct Model1Blocks {
    int totalCodewords = 0;  // the 4-bit first codeword and the leftovers included
    int blockCount = 0;
    int dataPerBlock = 0;
    int eccPerBlock = 0;
};

// version 1..14; level is the format field (0 M, 1 L, 2 H, 3 Q). All zero outside.
Model1Blocks model1Blocks(int version, int level);

// Whether (row, column) lies in an extension pattern (2 x 4 on the right edge, 4 x 2 on the
// bottom edge, every 8 modules from 12 before the far corner) or in the fixed 2 x 2 corner.
bool isModel1Extension(int side, int row, int column);

// Sets to 1 every function module of a Model 1 symbol in map (side * side cells): finders with
// separators, format cells and the dark module, timing patterns, extension patterns and corner.
// False, with map untouched, for a version outside 1..14 or a map of another size.
bool markModel1FunctionModules(std::vector<std::uint8_t>& map, int version);

// The cells of the data bits in stream order: the four of the first codeword (its top four bits
// are zero and have no cell), then eight for every further codeword, most significant first.
// 8 * totalCodewords - 4 cells, exactly the cells that markModel1FunctionModules leaves.
// Made on first use and kept; empty for a version outside 1..14.
const std::vector<ModuleCell>& model1DataCells(int version);

}  // namespace qr
