/*
 * Cuts a message into parts that each fill a symbol of one fixed version as far as possible, then
 * encodes every part behind a shared header. characterEnds lists the allowed cuts, and a binary
 * search over them asks planPart whether a candidate fits. Symbols are made only once all cuts are
 * known, because each header carries the total count.
 */
#include "qr/encode/structured_append.h"

#include "qr/encode/data_codewords.h"
#include "qr/symbol/capacity.h"
#include "qr/symbol/mode.h"
#include "qr/symbol/utf8.h"
#include "qr/symbol/version.h"

namespace qr {
namespace {

constexpr int headerBits = kIndicatorBits + 4 + 4 + 8;  // mode, position, count - 1, parity

// The offsets where a part may end: between characters, and the end.
std::vector<std::size_t> characterEnds(const std::string& bytes, bool kanji) {
    std::vector<std::size_t> ends;
    // Continuation bytes are joined to their character only if the whole input is valid UTF-8;
    // otherwise, without kanji, a cut may fall after any byte.
    const bool utf8 = !kanji && validUtf8(bytes);
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 1;
        if (utf8) {
            while (i + length < bytes.size() && (static_cast<unsigned char>(bytes[i + length]) & 0xc0) == 0x80) ++length;
        } else if (kanji && isShiftJisLead(c) && i + 1 < bytes.size()) {
            length = 2;
        }
        i += length;
        ends.push_back(i);
    }
    return ends;
}

struct PartPlan {
    SegmentPlan plan;
    bool fits = false;
};

// Measures a part at exactly options.minVersion. When a count overflows its field, fits stays
// false and plan.bits stays 0.
PartPlan planPart(const std::string& part, const EncodeOptions& options, int level, bool eci) {
    PartPlan p;
    p.plan.version = options.minVersion;
    p.plan.level = level;
    p.plan.utf8Eci = eci;
    std::size_t bits = 0;
    if (options.byteOnly) {
        p.plan.segments = {Segment{SegmentMode::Byte, 0, part.size()}};
        bits = kIndicatorBits + static_cast<std::size_t>(countFieldBits(SegmentMode::Byte, options.minVersion)) + 8 * part.size();
    } else {
        p.plan.segments = shortestSegments(part, options.minVersion, options.kanji, bits);
    }
    for (const Segment& s : p.plan.segments) {
        const std::size_t length = s.end - s.begin;
        const std::size_t characters = s.mode == SegmentMode::Kanji ? length / 2 : length;
        if (characters >> countFieldBits(s.mode, options.minVersion) != 0) return p;
    }
    // At version 1-M, 128 data bits less this 20-bit header and a 12-bit byte segment header leave
    // room for 12 bytes when there is no ECI.
    p.plan.bits = bits + headerBits + (eci ? static_cast<std::size_t>(utf8EciBits) : 0);
    p.fits = p.plan.bits <= 8 * static_cast<std::size_t>(dataCodewordCount(options.minVersion, level));
    return p;
}

}  // namespace

bool encodeStructuredAppend(const std::string& bytes, const EncodeOptions& options, std::vector<QrSymbol>& symbols) {
    symbols.clear();
    if (options.minVersion < kMinVersion || options.minVersion > kMaxVersion || options.level > 3) return false;
    // The level is settled once for all parts; there is no falling back to L when M is too small.
    const int level = options.level < 0 ? static_cast<int>(EccLevel::M) : options.level;
    // Decided on the whole message, so a part that is plain ASCII carries the ECI as well if
    // another part needs it.
    const bool eci = options.eci == EciChoice::Utf8 || (options.eci == EciChoice::Automatic && !options.kanji && needsUtf8Eci(bytes));
    const unsigned parity = static_cast<unsigned>(appendParity(bytes));

    // Each part as long as it can be; a part's shortest encoding never shrinks as it grows.
    const std::vector<std::size_t> ends = characterEnds(bytes, options.kanji);
    std::vector<std::pair<std::size_t, std::size_t>> parts;
    std::size_t begin = 0, next = 0;  // next: the first candidate end past begin
    // The body runs once even for empty input, which gives one symbol with an empty part.
    do {
        std::size_t low = next, high = ends.size();  // ends[low..high) still to try
        std::size_t best = begin;
        std::size_t bestIndex = next;
        // With ten ends of which the first four fit, this probes indices 5, 2, 4 and 3 and stops
        // with best at ends[3].
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (planPart(bytes.substr(begin, ends[middle] - begin), options, level, eci).fits) {
                best = ends[middle];
                bestIndex = middle + 1;
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        if (best == begin && begin < bytes.size()) return false;  // not even one character fits
        parts.emplace_back(begin, best);
        begin = best;
        next = bestIndex;
        // Checked after each addition, so the seventeenth part fails and both k and the count less
        // one fit their 4-bit fields.
        if (parts.size() > static_cast<std::size_t>(kMaxAppendSymbols)) return false;
    } while (begin < bytes.size());

    std::vector<QrSymbol> made(parts.size());
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const std::string part = bytes.substr(parts[k].first, parts[k].second - parts[k].first);
        // The search kept only the offsets, so the part is planned again for its segments.
        const PartPlan p = planPart(part, options, level, eci);
        BitStream bits;
        bits.reserveBits(p.plan.bits);
        bits.put(static_cast<std::uint32_t>(Indicator::StructuredAppend), kIndicatorBits);
        bits.put(static_cast<std::uint32_t>(k), 4);
        bits.put(static_cast<std::uint32_t>(parts.size() - 1), 4);
        bits.put(parity, 8);
        putSegments(bits, part, p.plan);
        finishSymbol(made[k], bits, options.minVersion, level);
    }
    // Handed over only when every symbol is finished.
    symbols = std::move(made);
    return true;
}

}  // namespace qr
