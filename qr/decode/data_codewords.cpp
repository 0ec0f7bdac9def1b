/*
 * Turns a symbol's codeword sequence into its content: version and level give the block layout,
 * the codewords are dealt back into blocks and corrected, and the joined data goes to the segment
 * parser. A failure at any stage gives false.
 */
#include "qr/decode/data_codewords.h"

#include "qr/decode/rs_decoder.h"
#include "qr/decode/segment_parser.h"
#include "qr/encode/capacity.h"

namespace qr {
namespace {

// Splits the interleaved sequence into blocks, corrects each, and concatenates their data.
bool correctedData(const std::vector<std::uint8_t>& codewords, int total, int ecc, int blockCount, std::vector<std::uint8_t>& data) {
    // With total 134, ecc 18 and 4 blocks, 62 data codewords remain: shortLength is 15 and
    // shortBlocks 2, so the blocks hold 15, 15, 16 and 16.
    const int dataCount = total - ecc * blockCount;
    const int shortLength = dataCount / blockCount;
    const int shortBlocks = blockCount - dataCount % blockCount;
    std::vector<std::vector<std::uint8_t>> blocks(static_cast<std::size_t>(blockCount));
    for (int k = 0; k < blockCount; ++k)
        blocks[static_cast<std::size_t>(k)].reserve(static_cast<std::size_t>(shortLength + 1 + ecc));
    std::size_t next = 0;
    // The last pass, with j equal to shortLength, takes a codeword from the long blocks only,
    // which come after the short ones.
    for (int j = 0; j <= shortLength; ++j)
        for (int k = 0; k < blockCount; ++k)
            if (j < shortLength + (k < shortBlocks ? 0 : 1)) blocks[static_cast<std::size_t>(k)].push_back(codewords[next++]);
    for (int j = 0; j < ecc; ++j)
        for (int k = 0; k < blockCount; ++k) blocks[static_cast<std::size_t>(k)].push_back(codewords[next++]);

    data.clear();
    data.reserve(static_cast<std::size_t>(dataCount));
    for (auto& block : blocks) {
        if (!correctBlock(block, ecc)) return false;
        data.insert(data.end(), block.begin(), block.end() - ecc);
    }
    return true;
}

}  // namespace

bool decodeDataCodewords(const std::vector<std::uint8_t>& codewords, int version, int level, DecodeResult& result) {
    if (codewords.size() < 4) return false;
    if (version < 1 || version > 40 || level < 0 || level > 3) return false;
    int total = 0, ecc = 0, blockCount = 0;
    lookupCapacity(version, level, total, ecc, blockCount);
    // Codewords past total are ignored; with fewer, the dealing loops would read past the end.
    if (codewords.size() < static_cast<std::size_t>(total)) return false;

    std::vector<std::uint8_t> data;
    if (!correctedData(codewords, total, ecc, blockCount, data)) return false;
    return parseSegments(data, version, result);
}

bool decodeDataCodewords(const std::vector<std::uint8_t>& codewords, int version, int level, std::string& text) {
    DecodeResult result;
    // A symbol without any bytes counts as a failure here, and text is left as it was.
    if (!decodeDataCodewords(codewords, version, level, result) || result.bytes.empty()) return false;
    text = std::move(result.bytes);
    return true;
}

}  // namespace qr
