#include "qr/decode/read/model1_reader.h"

#include <cstddef>
#include <utility>

#include "qr/decode/read/segment_parser.h"
#include "qr/symbol/format_info.h"
#include "qr/symbol/mask.h"
#include "qr/symbol/model1.h"
#include "qr/symbol/reed_solomon.h"
#include "qr/symbol/version.h"

namespace qr {

namespace {

// The symbol's module (r, c), which is the grid's (c, r) when the grid is read transposed.
struct View {
    const ModuleGrid& grid;
    int side;
    bool transposed;
    unsigned operator()(int r, int c) const {
        const int row = transposed ? c : r, column = transposed ? r : c;
        return grid[static_cast<std::size_t>(row) * static_cast<std::size_t>(side) + static_cast<std::size_t>(column)] & 1u;
    }
};

int formatOf(const View& cell) {
    unsigned first = 0, second = 0;
    for (int i = 0; i < 15; ++i) {
        const ModuleCell a = kFormatCells[static_cast<std::size_t>(i)], b = secondFormatCell(i, cell.side);
        first |= cell(a.row, a.column) << i;
        second |= cell(b.row, b.column) << i;
    }
    const int format = decodeModel1FormatInfo(first);
    return format >= 0 ? format : decodeModel1FormatInfo(second);
}

bool readAs(const View& cell, int version, int format, DecodeResult& read) {
    const int mask = format % 8, level = format / 8;
    const Model1Blocks blocks = model1Blocks(version, level);
    const std::vector<ModuleCell>& cells = model1DataCells(version);

    // The first codeword's top four bits have no cells: the stream starts at its bit 3.
    std::vector<std::uint8_t> codewords(static_cast<std::size_t>(blocks.totalCodewords), 0);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::size_t bit = i + 4;
        const ModuleCell at = cells[i];
        const unsigned value = cell(at.row, at.column) ^ (maskCondition(mask, at.row, at.column) ? 1u : 0u);
        codewords[bit / 8] = static_cast<std::uint8_t>(codewords[bit / 8] | (value << (7 - bit % 8)));
    }

    // Whole blocks, not interleaved: every block's data, then every block's error correction.
    const std::size_t d = static_cast<std::size_t>(blocks.dataPerBlock), e = static_cast<std::size_t>(blocks.eccPerBlock);
    const std::size_t count = static_cast<std::size_t>(blocks.blockCount);
    std::vector<std::uint8_t> data;
    data.reserve(d * count);
    std::vector<std::uint8_t> block;
    for (std::size_t k = 0; k < count; ++k) {
        block.assign(codewords.begin() + static_cast<std::ptrdiff_t>(k * d), codewords.begin() + static_cast<std::ptrdiff_t>((k + 1) * d));
        const auto ecc = codewords.begin() + static_cast<std::ptrdiff_t>(count * d + k * e);
        block.insert(block.end(), ecc, ecc + static_cast<std::ptrdiff_t>(e));
        if (!correctBlock(block, blocks.eccPerBlock)) return false;
        data.insert(data.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(d));
    }
    // A correction that sets the bits no cell holds was a miscorrection.
    if (data[0] & 0xF0u) return false;

    // The segments start after the four missing bits; four zero bits close the stream, a
    // terminator where the data fill the symbol.
    std::vector<std::uint8_t> stream(data.size());
    for (std::size_t i = 0; i < data.size(); ++i)
        stream[i] = static_cast<std::uint8_t>((data[i] << 4) | (i + 1 < data.size() ? data[i + 1] >> 4 : 0));
    if (!parseSegments(stream, version, read)) return false;
    read.model = 1;
    read.version = version;
    read.level = level;
    read.mask = mask;
    read.symbologyId = "]Q0";
    return true;
}

}  // namespace

bool readModel1Symbol(const ModuleGrid& grid, int side, DecodeResult& result) {
    if (side < kMinSide || side > kModel1MaxSide || (side - kMinSide) % 4 != 0) return false;
    if (grid.size() != static_cast<std::size_t>(side) * static_cast<std::size_t>(side)) return false;
    const int version = versionOfSide(side);
    for (bool transposed : {false, true}) {
        const View cell{grid, side, transposed};
        const int format = formatOf(cell);
        DecodeResult read;
        if (format < 0 || !readAs(cell, version, format, read)) continue;
        read.mirrored = transposed;
        result = std::move(read);
        return true;
    }
    return false;
}

}  // namespace qr
