#include "qr/encode/data_codewords.h"

#include <stdexcept>

#include "qr/encode/capacity.h"

namespace qr {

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

int dataCodewordCount(int version, int level) {
    int total = 0, ecc = 0, blocks = 0;
    lookupCapacity(version, level, total, ecc, blocks);
    return total - ecc * blocks;
}

std::vector<std::uint8_t> finishDataCodewords(const BitStream& bits, int version, int level) {
    const auto dataCodewords = static_cast<std::size_t>(dataCodewordCount(version, level));
    const std::size_t capacityBits = 8 * dataCodewords;
    if (bits.size() > capacityBits) throw std::length_error("data bits exceed the symbol's capacity");
    // Up to four terminator zeros and the zeros to the byte boundary are already in the
    // packed bytes' unused low bits, or in the zero bytes that follow.
    std::vector<std::uint8_t> codewords(bits.bytes());
    codewords.reserve(dataCodewords);
    const std::size_t terminated = bits.size() + (capacityBits - bits.size() < 4 ? capacityBits - bits.size() : 4);
    while (codewords.size() * 8 < terminated) codewords.push_back(0);
    for (std::uint8_t pad = 0xEC; codewords.size() < dataCodewords; pad ^= 0xEC ^ 0x11) codewords.push_back(pad);
    return codewords;
}

bool needsUtf8Eci(const std::string& bytes) {
    bool wide = false;
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n;) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        wide = true;
        int length = 0;
        std::uint32_t code = 0, least = 0;
        if (lead >= 0xC2 && lead <= 0xDF) length = 2, code = lead & 0x1Fu, least = 0x80;
        else if (lead >= 0xE0 && lead <= 0xEF) length = 3, code = lead & 0x0Fu, least = 0x800;
        else if (lead >= 0xF0 && lead <= 0xF4) length = 4, code = lead & 0x07u, least = 0x10000;
        else return false;
        if (n - i < static_cast<std::size_t>(length)) return false;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3Fu);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
        if (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return false;
        i += static_cast<std::size_t>(length);
    }
    return wide;
}

void putUtf8Eci(BitStream& bits) {
    bits.put(0b0111, 4);
    bits.put(26, 8);
}

int byteCapacity(int version, int level, bool utf8Eci) {
    const int headerBits = (version <= 9 ? 12 : 20) + (utf8Eci ? utf8EciBits : 0);
    return (8 * dataCodewordCount(version, level) - headerBits) / 8;
}

bool chooseVersion(std::size_t length, int& version, int& level, bool utf8Eci) {
    for (int lv : {static_cast<int>(EccLevel::M), static_cast<int>(EccLevel::L)}) {
        for (int v = 1; v <= 40; ++v) {
            if (length <= static_cast<std::size_t>(byteCapacity(v, lv, utf8Eci))) {
                version = v;
                level = lv;
                return true;
            }
        }
    }
    return false;
}

std::vector<std::uint8_t> buildDataCodewords(const std::string& text, int version, int level, bool utf8Eci) {
    BitStream bits;
    bits.reserveBits(8 * static_cast<std::size_t>(dataCodewordCount(version, level)));
    if (utf8Eci) putUtf8Eci(bits);
    bits.put(0b0100, 4);
    bits.put(static_cast<std::uint32_t>(text.size()), version <= 9 ? 8 : 16);
    for (unsigned char byte : text) bits.put(byte, 8);
    return finishDataCodewords(bits, version, level);
}

}  // namespace qr
