/*
 * Turns segment data into the full set of data codewords: a version is chosen whose capacity holds
 * the segments, their bits are appended to a BitStream, and finishDataCodewords pads the result to
 * fill the symbol. The version has to be settled before a segment header is written, because the
 * width of the count field depends on it. Fitting is judged in bits, so a header that ends in
 * mid-byte wastes no room.
 */
#include "qr/encode/data_codewords.h"

#include <limits>
#include <stdexcept>

#include "qr/symbol/utf8.h"
#include "qr/symbol/version.h"

namespace qr {

// Fills the free low bits of the last byte first, then opens new bytes. With 6 bits stored,
// put(0b1011, 4) ORs 10 into the last two bits and starts a new byte with 11, giving 0xC0.
void BitStream::put(std::uint32_t value, int width) {
    while (width > 0) {
        const int used = static_cast<int>(size_ % 8);
        if (used == 0) bytes_.push_back(0);
        const int take = width < 8 - used ? width : 8 - used;
        const std::uint32_t chunk = (value >> (width - take)) & ((1u << take) - 1u);
        bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | (chunk << (8 - used - take)));
        width -= take;
        size_ += static_cast<std::size_t>(take);
    }
}

std::vector<std::uint8_t> finishDataCodewords(const BitStream& bits, int version, int level) {
    const auto dataCodewords = static_cast<std::size_t>(dataCodewordCount(version, level));
    const std::size_t capacityBits = 8 * dataCodewords;
    if (bits.size() > capacityBits) throw std::length_error("data bits exceed the symbol's capacity");
    // Up to four terminator zeros and the zeros to the byte boundary are already in the
    // packed bytes' unused low bits, or in the zero bytes that follow.
    std::vector<std::uint8_t> codewords(bits.bytes());
    codewords.reserve(dataCodewords);
    // Fewer than four free bits shorten the terminator: with 126 of 128 bits used it is two zeros.
    const std::size_t terminated = bits.size() + (capacityBits - bits.size() < 4 ? capacityBits - bits.size() : 4);
    while (codewords.size() * 8 < terminated) codewords.push_back(0);
    // The XOR with 0xFD turns 0xEC into 0x11 and back, so padding starts with 0xEC.
    for (std::uint8_t pad = 0xEC; codewords.size() < dataCodewords; pad ^= 0xEC ^ 0x11) codewords.push_back(pad);
    return codewords;
}

bool needsUtf8Eci(const std::string& bytes) {
    bool wide = false;
    std::uint32_t code = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        if (!nextUtf8(bytes, i, code)) return false;
        wide = wide || code >= 0x80;
    }
    return wide;
}

void putUtf8Eci(BitStream& bits) {
    bits.put(static_cast<std::uint32_t>(Indicator::Eci), kIndicatorBits);
    bits.put(kUtf8Eci, 8);
}

namespace {

// Indicator and count of one byte segment, after the ECI header when there is one.
std::size_t byteHeaderBits(int version, bool utf8Eci) {
    return static_cast<std::size_t>(kIndicatorBits + countFieldBits(SegmentMode::Byte, version) + (utf8Eci ? utf8EciBits : 0));
}

}  // namespace

// The division drops leftover bits: version 1 at M has 128 data bits, 116 after the 12-bit header,
// so 14 bytes fit.
int byteCapacity(int version, int level, bool utf8Eci) {
    return (8 * dataCodewordCount(version, level) - static_cast<int>(byteHeaderBits(version, utf8Eci))) / 8;
}

bool chooseVersion(int level, int minVersion, std::size_t fewestBits, const std::function<std::size_t(int)>& bitsAt,
                   int& version, int& chosenLevel) {
    const int levels[2] = {level < 0 ? static_cast<int>(EccLevel::M) : level, level < 0 ? static_cast<int>(EccLevel::L) : -1};
    // For level -1 all versions are tried at M before L, so a larger version at M wins over a
    // smaller one that fits only at L.
    for (int lv : levels) {
        if (lv < 0) continue;
        for (int v = minVersion; v <= kMaxVersion; ++v) {
            const std::size_t capacity = 8 * static_cast<std::size_t>(dataCodewordCount(v, lv));
            if (fewestBits > capacity) continue;
            const std::size_t bits = bitsAt(v);
            if (bits == std::numeric_limits<std::size_t>::max() || bits > capacity) continue;
            version = v;
            chosenLevel = lv;
            return true;
        }
    }
    return false;
}

bool chooseVersion(std::size_t length, int& version, int& level, bool utf8Eci) {
    return chooseVersion(-1, kMinVersion, 0, [&](int v) { return byteHeaderBits(v, utf8Eci) + 8 * length; }, version, level);
}

}  // namespace qr
