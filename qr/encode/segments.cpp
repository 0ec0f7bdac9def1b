/*
 * Turns a byte string into the mode segments of a symbol and writes them as bits. planSegments
 * asks for a bit count per range of versions, and shortestSegments answers by splitting the input
 * into characters, keeping the cheapest cost of each open-segment state and walking back through
 * the stored choices. The plan's offsets index the input, so putSegments must be given the same
 * bytes, and a version whose count fields are as wide as those planned for. buildDataCodewords
 * skips the search and writes one byte segment through the same putSegments.
 */
#include "qr/encode/segments.h"

#include <array>
#include <limits>


namespace qr {
namespace {

// One character of the input: a byte, or with Shift_JIS input a double-byte character.
struct Unit {
    std::size_t begin = 0;
    std::size_t length = 1;
    // A digit sets both numeric and alphanumeric. Byte mode has no flag because allows accepts it
    // for every unit.
    bool numeric = false, alphanumeric = false, kanji = false;
};

bool isShiftJisTrail(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

std::vector<Unit> splitUnits(const std::string& bytes, bool shiftJis) {
    std::vector<Unit> units;
    units.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        Unit u;
        u.begin = i;
        const auto b = static_cast<unsigned char>(bytes[i]);
        // A lead byte at the end of the input, or before a byte that is no trail, becomes a unit
        // of its own, so the walk always advances and never reads past the end.
        if (shiftJis && isShiftJisLead(b) && i + 1 < bytes.size() &&
            isShiftJisTrail(static_cast<unsigned char>(bytes[i + 1]))) {
            u.length = 2;
            // A double-byte character without a Kanji value stays one unit of length 2, which only
            // a byte segment can take.
            u.kanji = kanjiValue(b, static_cast<unsigned char>(bytes[i + 1])) >= 0;
        } else {
            u.numeric = b >= '0' && b <= '9';
            u.alphanumeric = alphanumericValue(b) >= 0;
        }
        units.push_back(u);
        i += u.length;
    }
    return units;
}

constexpr SegmentMode kModes[] = {SegmentMode::Numeric, SegmentMode::Alphanumeric, SegmentMode::Byte, SegmentMode::Kanji};

bool allows(const Unit& u, SegmentMode mode) {
    switch (mode) {
        case SegmentMode::Numeric: return u.numeric;
        case SegmentMode::Alphanumeric: return u.alphanumeric;
        case SegmentMode::Kanji: return u.kanji;
        default: return true;
    }
}

// A search state is the mode of the open segment and, for numeric and alphanumeric, its
// characters so far modulo the group size: a digit costs 4 bits when it starts a group of
// three and 3 when it joins one (4, 7, 10), an alphanumeric character 6 then 5 (6, 11).
// With these exact per-character costs the cheapest total per state is all the search keeps.
constexpr int kStates = 7;
// Stands for the time before the first character, when no segment is open; the walk back stops a
// segment there.
constexpr int kNoState = -1;

// States 0..2 are numeric, 3..4 alphanumeric, 5 byte and 6 Kanji. The residue may be one past its
// group: a third digit passes 3 and wraps to state 0.
int stateOf(SegmentMode mode, int residue) {
    switch (mode) {
        case SegmentMode::Numeric: return residue % 3;
        case SegmentMode::Alphanumeric: return 3 + residue % 2;
        case SegmentMode::Byte: return 5;
        default: return 6;
    }
}

// This and residueOfState must stay the inverse of stateOf, since the search keeps nothing but the
// state number.
constexpr SegmentMode modeOfState(int state) {
    return state < 3 ? SegmentMode::Numeric : state < 5 ? SegmentMode::Alphanumeric : state == 5 ? SegmentMode::Byte : SegmentMode::Kanji;
}

constexpr int residueOfState(int state) { return state < 3 ? state : state < 5 ? state - 3 : 0; }

std::size_t characterBits(SegmentMode mode, int residue, const Unit& u) {
    switch (mode) {
        // What the character adds to its group.
        case SegmentMode::Numeric: return static_cast<std::size_t>(numericGroupBits(residue + 1) - numericGroupBits(residue));
        case SegmentMode::Alphanumeric: return static_cast<std::size_t>(alphanumericGroupBits(residue + 1) - alphanumericGroupBits(residue));
        case SegmentMode::Kanji: return kDoubleByteBits;
        // In byte mode a double-byte character costs 16 bits against 13 in Kanji mode.
        default: return 8 * u.length;
    }
}

// The count field counts characters in Kanji mode but bytes in byte mode, where a double-byte
// character counts as two.
std::size_t characterCount(const Segment& s) { return s.mode == SegmentMode::Kanji ? (s.end - s.begin) / 2 : s.end - s.begin; }

}  // namespace

// At version 1 a numeric header takes 14 bits and an alphanumeric one 13. Eight digits and an A
// cost 13 + 50 = 63 bits as one alphanumeric segment but 14 + 27 + 13 + 6 = 60 as two, so they are
// split; a shorter run of digits may not repay the second header.
std::vector<Segment> shortestSegments(const std::string& bytes, int version, bool kanji, std::size_t& bits) {
    const std::vector<Unit> units = splitUnits(bytes, kanji);
    const std::size_t n = units.size();
    if (n == 0) {
        // Empty input still gets a byte segment with a count of zero, 4 + 8 = 12 bits at version
        // 1.
        bits = kIndicatorBits + static_cast<std::size_t>(countFieldBits(SegmentMode::Byte, version));
        return {Segment{SegmentMode::Byte, 0, 0}};
    }
    // Indexed by the mode's enumerator value, not by its place in kModes.
    std::size_t header[4];
    for (SegmentMode m : kModes) header[static_cast<int>(m)] = kIndicatorBits + static_cast<std::size_t>(countFieldBits(m, version));

    constexpr std::size_t unreachable = std::numeric_limits<std::size_t>::max();
    // cost[i][s]: fewest bits for the first i characters ending in state s; from: the state before.
    std::vector<std::array<std::size_t, kStates>> cost(n + 1);
    std::vector<std::array<std::int8_t, kStates>> from(n + 1);
    for (auto& row : cost) row.fill(unreachable);
    for (std::size_t i = 0; i < n; ++i) {
        const Unit& u = units[i];
        // Only the first character starts from kNoState; row 0 of cost stays unreachable, so the
        // other states drop out there.
        for (int previous = i == 0 ? kNoState : 0; previous < kStates; ++previous) {
            const std::size_t base = previous == kNoState ? 0 : cost[i][static_cast<std::size_t>(previous)];
            // Adding to the unreachable value would wrap round to a small cost and win.
            if (base == unreachable) continue;
            for (SegmentMode m : kModes) {
                // Byte mode is open to every unit, so each row after the first has a reachable
                // state and the walk back always finds a path.
                if (!allows(u, m)) continue;
                // A new segment of the open segment's mode only adds a header, so never pays.
                const bool continues = previous != kNoState && modeOfState(previous) == m;
                const int residue = continues ? residueOfState(previous) : 0;
                const std::size_t total =
                    base + characterBits(m, residue, u) + (continues ? 0 : header[static_cast<int>(m)]);
                const auto next = static_cast<std::size_t>(stateOf(m, residue + 1));
                // The strict comparison keeps the lowest-numbered previous state on a tie.
                if (total < cost[i + 1][next]) {
                    cost[i + 1][next] = total;
                    from[i + 1][next] = static_cast<std::int8_t>(previous);
                }
            }
        }
    }

    // The lowest state wins a tie here too: seven digits and an A cost 57 bits at version 1 either
    // way, and state 3, the single alphanumeric segment, beats state 4, the split one.
    int state = 0;
    for (int s = 1; s < kStates; ++s)
        if (cost[n][static_cast<std::size_t>(s)] < cost[n][static_cast<std::size_t>(state)]) state = s;
    bits = cost[n][static_cast<std::size_t>(state)];

    std::vector<Segment> reversed;
    std::size_t end = bytes.size();
    // Here state is the one after character i. A segment starts at that character when the state
    // before it has another mode, and its begin becomes the end of the segment found next, so the
    // segments cover the input without gaps.
    for (std::size_t i = n; i > 0; --i) {
        const int previous = from[i][static_cast<std::size_t>(state)];
        if (previous == kNoState || modeOfState(previous) != modeOfState(state)) {
            reversed.push_back(Segment{modeOfState(state), units[i - 1].begin, end});
            end = units[i - 1].begin;
        }
        state = previous;
    }
    return std::vector<Segment>(reversed.rbegin(), reversed.rend());
}

bool planSegments(const std::string& bytes, const EncodeOptions& options, SegmentPlan& plan) {
    if (options.level < -1 || options.level > 3 || options.minVersion < 1 || options.minVersion > 40) return false;
    // Refused before the search, whose tables grow with the input.
    if (bytes.size() > maxSegmentInput) return false;
    const bool eci = options.eci == EciChoice::Utf8 ||
                     (options.eci == EciChoice::Automatic && !options.kanji && needsUtf8Eci(bytes));

    // Count fields have one width throughout a range, so one result serves all its versions. It is
    // worked out on first request and then reused.
    struct RangeResult {
        bool computed = false, usable = false;
        std::vector<Segment> segments;
        std::size_t bits = 0;
    };
    RangeResult ranges[3];
    auto resultFor = [&](int range) -> const RangeResult& {
        RangeResult& r = ranges[range];
        if (r.computed) return r;
        r.computed = true;
        const int version = kCountRangeFirstVersion[range];
        if (options.byteOnly) {
            r.segments = {Segment{SegmentMode::Byte, 0, bytes.size()}};
            r.bits = kIndicatorBits + static_cast<std::size_t>(countFieldBits(SegmentMode::Byte, version)) + 8 * bytes.size();
        } else {
            r.segments = shortestSegments(bytes, version, options.kanji, r.bits);
        }
        // Added after the search, as a fixed cost cannot change which segments are shortest.
        r.bits += eci ? static_cast<std::size_t>(utf8EciBits) : 0;
        // A count past its field could only come with more bits than any symbol of the
        // range holds; checked all the same.
        r.usable = true;
        // The shift leaves something only when the count needs more bits than the field has: with
        // 8 bits, 255 gives 0 and 256 gives 1.
        for (const Segment& s : r.segments)
            if (characterCount(s) >> countFieldBits(s.mode, version) != 0) r.usable = false;
        return r;
    };

    // No character takes less than a digit's 10/3 bits, so versions far too small are passed
    // over without searching their range.
    const std::size_t fewestBits = kIndicatorBits + (10 * bytes.size() + 2) / 3;
    // An unusable range reports the largest possible size, which exceeds the capacity of every
    // symbol.
    const auto bitsAt = [&](int version) {
        const RangeResult& r = resultFor(countRange(version));
        return r.usable ? r.bits : std::numeric_limits<std::size_t>::max();
    };
    if (!chooseVersion(options.level, options.minVersion, fewestBits, bitsAt, plan.version, plan.level)) return false;
    // Segments and bits must come from the range of the chosen version, since another range may
    // split the input differently.
    const RangeResult& r = resultFor(countRange(plan.version));
    plan.utf8Eci = eci;
    plan.segments = r.segments;
    plan.bits = r.bits;
    return true;
}

void putSegments(BitStream& bits, const std::string& bytes, const SegmentPlan& plan) {
    if (plan.utf8Eci) putUtf8Eci(bits);
    for (const Segment& s : plan.segments) {
        bits.put(static_cast<std::uint32_t>(indicatorOf(s.mode)), kIndicatorBits);
        bits.put(static_cast<std::uint32_t>(characterCount(s)), countFieldBits(s.mode, plan.version));
        // Plain char may be signed; the cast keeps bytes from 0x80 up from turning negative.
        const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
        switch (s.mode) {
            case SegmentMode::Numeric:
                // The last group may be short: 12345 is written as 123 in 10 bits and 45 in 7.
                // Leading zeros survive because the count field gives the number of digits.
                for (std::size_t i = s.begin; i < s.end; i += 3) {
                    const std::size_t digits = s.end - i < 3 ? s.end - i : 3;
                    std::uint32_t value = 0;
                    for (std::size_t k = 0; k < digits; ++k) value = value * 10 + (at(i + k) - '0');
                    bits.put(value, numericGroupBits(static_cast<int>(digits)));
                }
                break;
            case SegmentMode::Alphanumeric:
                // A pair is one base-45 number: AB is 10 * 45 + 11 = 461 in 11 bits, and a
                // character left over takes 6.
                for (std::size_t i = s.begin; i < s.end; i += 2) {
                    if (i + 1 < s.end)
                        bits.put(static_cast<std::uint32_t>(alphanumericValue(at(i)) * 45 + alphanumericValue(at(i + 1))), alphanumericGroupBits(2));
                    else
                        bits.put(static_cast<std::uint32_t>(alphanumericValue(at(i))), alphanumericGroupBits(1));
                }
                break;
            case SegmentMode::Kanji:
                for (std::size_t i = s.begin; i + 1 < s.end; i += 2)
                    bits.put(static_cast<std::uint32_t>(kanjiValue(at(i), at(i + 1))), kDoubleByteBits);
                break;
            default:
                for (std::size_t i = s.begin; i < s.end; ++i) bits.put(at(i), 8);
                break;
        }
    }
}

// Version and level are taken as given. plan.bits stays 0, which is harmless because putSegments
// does not read it.
std::vector<std::uint8_t> buildDataCodewords(const std::string& text, int version, int level, bool utf8Eci) {
    SegmentPlan plan;
    plan.version = version;
    plan.level = level;
    plan.utf8Eci = utf8Eci;
    plan.segments = {Segment{SegmentMode::Byte, 0, text.size()}};
    BitStream bits;
    bits.reserveBits(8 * static_cast<std::size_t>(dataCodewordCount(version, level)));
    putSegments(bits, text, plan);
    return finishDataCodewords(bits, version, level);
}

}  // namespace qr
