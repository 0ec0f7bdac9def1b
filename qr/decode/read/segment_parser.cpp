/*
 * Reads corrected data as one bit stream: a four-bit indicator, then the fields that belong to it,
 * until a terminator, padding or too few bits. ECI, structured append and FNC1 change state that
 * later segments depend on, while data modes each append a segment of raw bytes. All of it gathers
 * in locals, and result is written after the loop has succeeded, so a failure at any depth can
 * simply return false.
 */
#include "qr/decode/read/segment_parser.h"

#include <string>

#include "qr/symbol/mode.h"

namespace qr {
namespace {

// A cursor over the data, most significant bit of each byte first. It holds a reference, so the
// vector must outlive it.
class BitReader {
public:
    explicit BitReader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    std::size_t remaining() const { return bytes_.size() * 8 - position_; }
    bool fits(std::size_t width) const { return width <= remaining(); }
    // Caller checks fits() first.
    unsigned read(int width) {
        unsigned value = 0;
        for (int i = 0; i < width; ++i, ++position_)
            value = (value << 1) | ((bytes_[position_ >> 3] >> (7 - (position_ & 7))) & 1u);
        return value;
    }
    // Zero bits to the next byte boundary, then only the pad codewords 0xEC, 0x11, ...: data that
    // filled its last codeword and left no room for, or had no, terminator.
    bool onlyPaddingLeft() const {
        // Without this test padding could pass for an indicator: two spare zero bits before 0xEC
        // read as 0011, structured append, and a good symbol would be refused.
        std::size_t p = position_;
        for (; p & 7; ++p)
            if ((bytes_[p >> 3] >> (7 - (p & 7))) & 1u) return false;
        for (std::size_t k = p >> 3, i = 0; k < bytes_.size(); ++k, ++i)
            if (bytes_[k] != (i % 2 ? 0x11 : 0xEC)) return false;
        return true;
    }
    // On failure neither the position nor value changes.
    bool take(int width, unsigned& value) {
        if (!fits(static_cast<std::size_t>(width))) return false;
        value = read(width);
        return true;
    }

private:
    const std::vector<std::uint8_t>& bytes_;
    std::size_t position_ = 0;
};

// Three digits share a group, and one or two left over get a shorter one: 12345 is read as 123,
// then 45. A count of zero reads nothing and succeeds.
bool readNumeric(BitReader& bits, unsigned count, std::string& out) {
    const auto digits = [&](int width, unsigned limit, int n) {
        unsigned v;
        // Ten bits reach 1023, so a group of 1000 or more cannot be three digits and marks a
        // misread.
        if (!bits.take(width, v) || v >= limit) return false;
        char group[3];
        // Filled from the last digit back, which keeps leading zeros: 7 in a group of three
        // becomes 007.
        for (int i = n - 1; i >= 0; --i, v /= 10) group[i] = static_cast<char>('0' + v % 10);
        out.append(group, static_cast<std::size_t>(n));
        return true;
    };
    for (; count >= 3; count -= 3)
        if (!digits(numericGroupBits(3), 1000, 3)) return false;
    if (count == 2) return digits(numericGroupBits(2), 100, 2);
    if (count == 1) return digits(numericGroupBits(1), 10, 1);
    return true;
}

bool readAlphanumeric(BitReader& bits, unsigned count, bool gs1, std::string& out) {
    // Collected in full before percent signs are looked at, since a %% may straddle two groups.
    std::string chars;
    unsigned v;
    for (; count >= 2; count -= 2) {
        // Eleven bits reach 2047 but pairs end at 45 * 45 - 1 = 2024. A value of 462 is 10 * 45 +
        // 12, the characters A and C.
        if (!bits.take(alphanumericGroupBits(2), v) || v >= kAlphanumericCount * kAlphanumericCount) return false;
        chars += kAlphanumericCharacters[v / kAlphanumericCount];
        chars += kAlphanumericCharacters[v % kAlphanumericCount];
    }
    if (count == 1) {
        if (!bits.take(alphanumericGroupBits(1), v) || v >= kAlphanumericCount) return false;
        chars += kAlphanumericCharacters[v];
    }
    if (!gs1) {
        out += chars;
        return true;
    }
    // Under GS1 a lone % stands for the group separator and %% for a percent sign.
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (chars[i] != '%') {
            out += chars[i];
        } else if (i + 1 < chars.size() && chars[i + 1] == '%') {
            out += '%';
            ++i;
        } else {
            out += '\x1D';
        }
    }
    return true;
}

// 13-bit values to double-byte codes: Shift_JIS for Kanji, GB2312 for Hanzi.
bool readDoubleByte(BitReader& bits, unsigned count, bool hanzi, std::string& out) {
    // The whole run is checked at once, so an oversized count fails before any output and the
    // reads below need no checks.
    if (!bits.fits(kDoubleByteBits * static_cast<std::size_t>(count))) return false;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned v = bits.read(kDoubleByteBits);
        const unsigned code = hanzi ? hanziCode(v) : kanjiCode(v);
        // High byte first: code 0x935F becomes 0x93, 0x5F.
        out += static_cast<char>(code >> 8);
        out += static_cast<char>(code & 0xFF);
    }
    return true;
}

// The leading bits of the first byte give the length: 0 for one byte, 10 for two, 110 for three;
// 111 is refused. The bytes 0x83 0xE8 give (3 << 8) | 0xE8 = 1000.
bool readEci(BitReader& bits, int& eci) {
    unsigned first;
    if (!bits.take(8, first)) return false;
    unsigned rest = 0;
    if ((first & 0x80) == 0) {
        eci = static_cast<int>(first);
    } else if ((first & 0xC0) == 0x80) {
        if (!bits.take(8, rest)) return false;
        eci = static_cast<int>(((first & 0x3F) << 8) | rest);
    } else if ((first & 0xE0) == 0xC0) {
        if (!bits.take(16, rest)) return false;
        eci = static_cast<int>(((first & 0x1F) << 16) | rest);
    } else {
        return false;
    }
    return eci <= 999999;  // designators have six digits; three bytes could say more
}

// The application indicator of FNC1 in second position: two digits, or one letter.
bool applicationPrefix(unsigned value, std::string& out) {
    if (value < 100) {
        out += static_cast<char>('0' + value / 10);
        out += static_cast<char>('0' + value % 10);
        return true;
    }
    // Letters are stored as their ASCII code plus 100, so 165 is A and 197 is a; values between
    // the ranges are refused.
    const unsigned letter = value - 100;
    if ((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')) {
        out += static_cast<char>(letter);
        return true;
    }
    return false;
}

}  // namespace

bool parseSegments(const std::vector<std::uint8_t>& data, int version, DecodeResult& result) {
    BitReader bits(data);
    std::vector<DecodedSegment> segments;
    std::vector<int> ecis;
    // An eci or application of -1 means none was given.
    int eci = -1, fnc1 = 0, application = -1;
    int appendIndex = -1, appendCount = 0, appendParity = 0;
    bool dataSeen = false;

    // Data may end without a terminator when fewer than four bits are left.
    while (bits.fits(4) && !bits.onlyPaddingLeft()) {
        const auto mode = static_cast<Indicator>(bits.read(kIndicatorBits));
        if (mode == Indicator::Terminator) break;
        unsigned value;
        switch (mode) {
        case Indicator::Eci:
            // The designator stays in force for the data segments that follow, until another
            // replaces it.
            if (!readEci(bits, eci)) return false;
            ecis.push_back(eci);
            continue;
        case Indicator::StructuredAppend: {
            // appendCount is at least 1 once a header was read, so it also serves as the flag
            // against a second one. The header's 16 bits are checked together, which covers the
            // three reads below.
            if (appendCount || dataSeen || !bits.fits(16)) return false;
            appendIndex = static_cast<int>(bits.read(4));
            // Stored as one less than the number of symbols: the nibbles 2 and 3 mean index 2 of
            // 4, the third symbol.
            appendCount = static_cast<int>(bits.read(4)) + 1;
            appendParity = static_cast<int>(bits.read(8));
            if (appendIndex >= appendCount) return false;
            continue;
        }
        case Indicator::Fnc1First:
            // A nonzero fnc1 means either form was already read; the two exclude each other, and
            // both must precede the data.
            if (fnc1 || dataSeen) return false;
            fnc1 = 1;
            continue;
        case Indicator::Fnc1Second:
            if (fnc1 || dataSeen || !bits.take(8, value)) return false;
            fnc1 = 2;
            application = static_cast<int>(value);
            {
                // The indicator becomes a segment of its own, so it leads the content bytes. It
                // does not count as data seen.
                DecodedSegment prefix{SegmentMode::Alphanumeric, -1, {}};
                if (!applicationPrefix(value, prefix.bytes)) return false;
                segments.push_back(std::move(prefix));
            }
            continue;
        case Indicator::Numeric:
        case Indicator::Alphanumeric:
        case Indicator::Byte:
        case Indicator::Kanji:
        case Indicator::Hanzi:
            break;
        default:
            return false;  // reserved
        }

        if (mode == Indicator::Hanzi) {
            // Only the GB2312 subset is defined.
            if (!bits.take(4, value) || value != kHanziGb2312Subset) return false;
        }
        DecodedSegment segment;
        segment.eci = eci;
        modeOfIndicator(mode, segment.mode);
        unsigned count;
        // The count field widens with the version, so a wrong version would misplace every bit
        // after it.
        if (!bits.take(countFieldBits(segment.mode, version), count)) return false;
        bool ok = true;
        switch (segment.mode) {
        case SegmentMode::Numeric:
            ok = readNumeric(bits, count, segment.bytes);
            break;
        case SegmentMode::Alphanumeric:
            ok = readAlphanumeric(bits, count, fnc1 == 1, segment.bytes);
            break;
        case SegmentMode::Byte:
            // Checked before the loop, so a false count cannot read past the end.
            ok = bits.fits(8 * static_cast<std::size_t>(count));
            for (unsigned i = 0; ok && i < count; ++i) segment.bytes += static_cast<char>(bits.read(8));
            break;
        default:
            ok = readDoubleByte(bits, count, segment.mode == SegmentMode::Hanzi, segment.bytes);
            break;
        }
        if (!ok) return false;
        dataSeen = true;
        // An empty segment is not stored, yet it has set dataSeen, so a later FNC1 or append
        // header is still refused.
        if (!segment.bytes.empty()) segments.push_back(std::move(segment));
    }

    std::string bytes;
    for (const DecodedSegment& segment : segments) bytes += segment.bytes;

    result.bytes = std::move(bytes);
    result.segments = std::move(segments);
    result.ecis = std::move(ecis);
    result.fnc1 = fnc1;
    result.applicationIndicator = application;
    result.appendIndex = appendIndex;
    result.appendCount = appendCount;
    result.appendParity = appendParity;
    // Plain data give 1, FNC1 in first position 3 and in second position 5, each one higher with
    // an ECI: first position with an ECI is ]Q4. The test uses result.ecis because the local list
    // has been moved from.
    const int modifier = 1 + 2 * fnc1 + (result.ecis.empty() ? 0 : 1);
    result.symbologyId = "]Q" + std::to_string(modifier);
    return true;
}

}  // namespace qr
