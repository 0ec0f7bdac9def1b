#pragma once
// Version choice, the bit stream of the data segments and its padding into data codewords.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "qr/symbol/capacity.h"
#include "qr/symbol/mode.h"

namespace qr {

// Bits of the data segments, first bit in the high bit of the first byte.
class BitStream {
public:
    // The low `width` bits of value (width 0..32), highest first.
    void put(std::uint32_t value, int width);
    std::size_t size() const { return size_; }
    // Packed bits; the last byte is filled up with zeros.
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    void reserveBits(std::size_t bits) { bytes_.reserve((bits + 7) / 8); }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t size_ = 0;
};

// Terminator, zeros to the next byte and alternating pad codewords: exactly
// dataCodewordCount(version, level) bytes. Throws std::length_error when the bits do not fit.
std::vector<std::uint8_t> finishDataCodewords(const BitStream& bits, int version, int level);

// True for bytes that are valid UTF-8 and not all ASCII. Byte segments default to
// ISO-8859-1, so such a text needs the UTF-8 ECI (26) for readers to show it right.
bool needsUtf8Eci(const std::string& bytes);

// The ECI 26 header: mode 0111, then the one-byte designator (utf8EciBits in all).
void putUtf8Eci(BitStream& bits);

// Bytes a byte-mode segment can hold in this version and level, after an ECI 26 header when utf8Eci.
int byteCapacity(int version, int level, bool utf8Eci = false);

// The one version choice: the smallest version from minVersion, at level 0..3, or at M and
// then at L for level -1, whose data codewords hold bitsAt(version) bits (SIZE_MAX: nothing
// that version can hold). Versions with fewer than fewestBits data bits are passed over unasked.
bool chooseVersion(int level, int minVersion, std::size_t fewestBits, const std::function<std::size_t(int)>& bitsAt,
                   int& version, int& chosenLevel);

// Smallest version at M, else at L, for one byte segment; false when the text fits neither.
bool chooseVersion(std::size_t length, int& version, int& level, bool utf8Eci = false);

// Optional ECI 26 header, then mode, count and bytes of one byte segment, finished as above.
std::vector<std::uint8_t> buildDataCodewords(const std::string& text, int version, int level, bool utf8Eci = false);

}  // namespace qr
