/*
 * Takes a symbol's interleaved codewords to decoded content in two stages: correctedData repairs
 * the blocks and joins their data, then parseSegments reads that as a bit stream. One block beyond
 * repair ends the attempt before any parsing, so the caller's result is not touched.
 */
#include "qr/decode/read/data_codewords.h"

#include "qr/decode/read/segment_parser.h"
#include "qr/symbol/interleave.h"
#include "qr/symbol/reed_solomon.h"

namespace qr {
namespace {

// Splits the interleaved sequence into blocks, corrects each, and concatenates their data.
bool correctedData(const std::vector<std::uint8_t>& codewords, const BlockLayout& layout, std::vector<std::uint8_t>& data) {
    std::vector<std::vector<std::uint8_t>> blocks = deinterleaveBlocks(codewords, layout);
    data.clear();
    data.reserve(static_cast<std::size_t>(layout.dataCodewords));
    for (auto& block : blocks) {
        if (!correctBlock(block, layout.eccPerBlock)) return false;
        // Blocks of one symbol can differ by one data codeword, so the data length is counted back
        // from the block's end: with 18 correction codewords, blocks of 33 and 34 give 15 and 16.
        data.insert(data.end(), block.begin(), block.end() - layout.eccPerBlock);
    }
    return true;
}

}  // namespace

bool decodeDataCodewords(const std::vector<std::uint8_t>& codewords, int version, int level, DecodeResult& result) {
    if (codewords.size() < 4) return false;
    if (version < 1 || version > 40 || level < 0 || level > 3) return false;
    const BlockLayout layout = blockLayout(version, level);
    // Extra codewords are accepted, but a shorter sequence could not fill every block.
    if (codewords.size() < static_cast<std::size_t>(layout.totalCodewords)) return false;

    std::vector<std::uint8_t> data;
    if (!correctedData(codewords, layout, data)) return false;
    return parseSegments(data, version, result);
}

// Works on a local result, so text keeps its old value when decoding fails or yields no bytes.
bool decodeDataCodewords(const std::vector<std::uint8_t>& codewords, int version, int level, std::string& text) {
    DecodeResult result;
    if (!decodeDataCodewords(codewords, version, level, result) || result.bytes.empty()) return false;
    text = std::move(result.bytes);
    return true;
}

}  // namespace qr
