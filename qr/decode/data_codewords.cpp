#include "qr/decode/data_codewords.h"

#include "qr/decode/rs_decoder.h"
#include "qr/encode/capacity.h"

namespace qr {
namespace {

class BitReader {
public:
    explicit BitReader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    std::size_t remaining() const { return bytes_.size() * 8 - position_; }
    bool fits(int width) const { return static_cast<std::size_t>(width) <= remaining(); }
    // Caller checks fits() first.
    unsigned read(int width) {
        unsigned value = 0;
        for (int i = 0; i < width; ++i, ++position_)
            value = (value << 1) | ((bytes_[position_ >> 3] >> (7 - (position_ & 7))) & 1u);
        return value;
    }
    // A group that does not fit reads as 0 and consumes nothing.
    unsigned readOrZero(int width) { return fits(width) ? read(width) : 0; }

private:
    const std::vector<std::uint8_t>& bytes_;
    std::size_t position_ = 0;
};

constexpr char kAlphanumeric[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";

int countWidth(unsigned mode, int version) {
    const int range = version <= 9 ? 0 : version <= 26 ? 1 : 2;
    static constexpr int widths[3][3] = {{10, 12, 14}, {9, 11, 13}, {8, 16, 16}};
    return widths[mode == 1 ? 0 : mode == 2 ? 1 : 2][range];
}

// Splits the interleaved sequence into blocks, corrects each, and concatenates their data.
bool correctedData(const std::vector<std::uint8_t>& codewords, int total, int ecc, int blockCount, std::vector<std::uint8_t>& data) {
    const int dataCount = total - ecc * blockCount;
    const int shortLength = dataCount / blockCount;
    const int shortBlocks = blockCount - dataCount % blockCount;
    std::vector<std::vector<std::uint8_t>> blocks(static_cast<std::size_t>(blockCount));
    for (int k = 0; k < blockCount; ++k)
        blocks[static_cast<std::size_t>(k)].reserve(static_cast<std::size_t>(shortLength + 1 + ecc));
    std::size_t next = 0;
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

bool decodeDataCodewords(const std::vector<std::uint8_t>& codewords, int version, int level, std::string& text) {
    if (codewords.size() < 4) return false;
    if (version < 1 || version > 40 || level < 0 || level > 3) return false;
    int total = 0, ecc = 0, blockCount = 0;
    lookupCapacity(version, level, total, ecc, blockCount);
    if (codewords.size() < static_cast<std::size_t>(total)) return false;

    std::vector<std::uint8_t> data;
    if (!correctedData(codewords, total, ecc, blockCount, data)) return false;

    BitReader bits(data);
    std::string output;
    while (bits.fits(4)) {
        const unsigned mode = bits.read(4);
        if (mode == 0x7) {
            if (bits.fits(8)) bits.read(8);
            continue;
        }
        if (mode != 0x1 && mode != 0x2 && mode != 0x4) break;
        const int width = countWidth(mode, version);
        if (!bits.fits(width)) continue;
        unsigned count = bits.read(width);
        if (mode == 0x1) {
            for (; count >= 3; count -= 3) {
                const unsigned v = bits.readOrZero(10);
                output += static_cast<char>(0x30 + v / 100);
                output += static_cast<char>(0x30 + (v / 10) % 10);
                output += static_cast<char>(0x30 + v % 10);
            }
            if (count == 2) {
                const unsigned v = bits.readOrZero(7);
                output += static_cast<char>(0x30 + v / 10);
                output += static_cast<char>(0x30 + v % 10);
            } else if (count == 1) {
                output += static_cast<char>(0x30 + bits.readOrZero(4));
            }
        } else if (mode == 0x2) {
            for (; count >= 2; count -= 2) {
                const unsigned v = bits.readOrZero(11);
                if (v / 45 >= 45) continue;
                output += kAlphanumeric[v / 45];
                output += kAlphanumeric[v % 45];
            }
            if (count == 1) {
                const unsigned v = bits.readOrZero(6);
                if (v < 45) output += kAlphanumeric[v];
            }
        } else {
            if (static_cast<std::size_t>(count) * 8 > bits.remaining()) return false;
            for (unsigned i = 0; i < count; ++i) output += static_cast<char>(bits.read(8));
        }
    }
    if (output.empty()) return false;
    text = std::move(output);
    return true;
}

}  // namespace qr
