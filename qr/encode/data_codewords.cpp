#include "qr/encode/data_codewords.h"

#include "qr/encode/capacity.h"

namespace qr {
namespace {

int dataCodewordCount(int version, int level) {
    int total = 0, ecc = 0, blocks = 0;
    lookupCapacity(version, level, total, ecc, blocks);
    return total - ecc * blocks;
}

class BitWriter {
public:
    explicit BitWriter(std::size_t capacityBits) { bits_.reserve(capacityBits); }
    void put(unsigned value, int width) {
        for (int i = width - 1; i >= 0; --i) bits_.push_back(static_cast<std::uint8_t>((value >> i) & 1u));
    }
    std::size_t size() const { return bits_.size(); }
    std::vector<std::uint8_t> pack() const {
        std::vector<std::uint8_t> bytes(bits_.size() / 8, 0);
        for (std::size_t i = 0; i < bytes.size() * 8; ++i)
            bytes[i / 8] = static_cast<std::uint8_t>(bytes[i / 8] | (bits_[i] << (7 - i % 8)));
        return bytes;
    }

private:
    std::vector<std::uint8_t> bits_;
};

}  // namespace

int byteCapacity(int version, int level) {
    const int headerBits = version <= 9 ? 12 : 20;
    return (8 * dataCodewordCount(version, level) - headerBits) / 8;
}

bool chooseVersion(std::size_t length, int& version, int& level) {
    for (int lv : {static_cast<int>(EccLevel::M), static_cast<int>(EccLevel::L)}) {
        for (int v = 1; v <= 40; ++v) {
            if (length <= static_cast<std::size_t>(byteCapacity(v, lv))) {
                version = v;
                level = lv;
                return true;
            }
        }
    }
    return false;
}

std::vector<std::uint8_t> buildDataCodewords(const std::string& text, int version, int level) {
    const auto dataCodewords = static_cast<std::size_t>(dataCodewordCount(version, level));
    BitWriter bits(8 * dataCodewords);
    bits.put(0b0100, 4);
    bits.put(static_cast<unsigned>(text.size()), version <= 9 ? 8 : 16);
    for (unsigned char byte : text) bits.put(byte, 8);
    const std::size_t capacityBits = 8 * dataCodewords;
    if (bits.size() < capacityBits) {
        const std::size_t r = capacityBits - bits.size();
        bits.put(0, static_cast<int>(r < 4 ? r : 4));
    }
    if (bits.size() % 8 != 0) bits.put(0, static_cast<int>(8 - bits.size() % 8));
    std::vector<std::uint8_t> codewords = bits.pack();
    for (std::uint8_t pad = 0xEC; codewords.size() < dataCodewords; pad ^= 0xEC ^ 0x11) codewords.push_back(pad);
    return codewords;
}

}  // namespace qr
