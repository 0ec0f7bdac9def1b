#include "qr/encode/segments.h"

#include <array>
#include <limits>

#include "qr/encode/interleave.h"
#include "qr/encode/layout.h"
#include "qr/encode/mask.h"

namespace qr {
namespace {

constexpr int alphanumericValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    switch (c) {
        case ' ': return 36;
        case '$': return 37;
        case '%': return 38;
        case '*': return 39;
        case '+': return 40;
        case '-': return 41;
        case '.': return 42;
        case '/': return 43;
        case ':': return 44;
        default: return -1;
    }
}

// One character of the input: a byte, or with Shift_JIS input a double-byte character.
struct Unit {
    std::size_t begin = 0;
    std::size_t length = 1;
    bool numeric = false, alphanumeric = false, kanji = false;
};

bool isShiftJisLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool isShiftJisTrail(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

std::vector<Unit> splitUnits(const std::string& bytes, bool shiftJis) {
    std::vector<Unit> units;
    units.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        Unit u;
        u.begin = i;
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (shiftJis && isShiftJisLead(b) && i + 1 < bytes.size() &&
            isShiftJisTrail(static_cast<unsigned char>(bytes[i + 1]))) {
            u.length = 2;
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

unsigned modeIndicator(SegmentMode mode) {
    switch (mode) {
        case SegmentMode::Numeric: return 0b0001;
        case SegmentMode::Alphanumeric: return 0b0010;
        case SegmentMode::Kanji: return 0b1000;
        default: return 0b0100;
    }
}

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
constexpr int kNoState = -1;

int stateOf(SegmentMode mode, int residue) {
    switch (mode) {
        case SegmentMode::Numeric: return residue % 3;
        case SegmentMode::Alphanumeric: return 3 + residue % 2;
        case SegmentMode::Byte: return 5;
        default: return 6;
    }
}

constexpr SegmentMode modeOfState(int state) {
    return state < 3 ? SegmentMode::Numeric : state < 5 ? SegmentMode::Alphanumeric : state == 5 ? SegmentMode::Byte : SegmentMode::Kanji;
}

constexpr int residueOfState(int state) { return state < 3 ? state : state < 5 ? state - 3 : 0; }

std::size_t characterBits(SegmentMode mode, int residue, const Unit& u) {
    switch (mode) {
        case SegmentMode::Numeric: return residue == 0 ? 4 : 3;
        case SegmentMode::Alphanumeric: return residue == 0 ? 6 : 5;
        case SegmentMode::Kanji: return 13;
        default: return 8 * u.length;
    }
}

std::size_t characterCount(const Segment& s) { return s.mode == SegmentMode::Kanji ? (s.end - s.begin) / 2 : s.end - s.begin; }

int rangeOf(int version) { return version <= 9 ? 0 : version <= 26 ? 1 : 2; }
constexpr int kRangeFirstVersion[] = {1, 10, 27};

}  // namespace

int countFieldBits(SegmentMode mode, int version) {
    static constexpr int widths[4][3] = {{10, 12, 14}, {9, 11, 13}, {8, 16, 16}, {8, 10, 12}};
    return widths[static_cast<int>(mode)][rangeOf(version)];
}

int kanjiValue(unsigned char lead, unsigned char trail) {
    if (!isShiftJisTrail(trail)) return -1;
    const unsigned code = static_cast<unsigned>(lead) << 8 | trail;
    unsigned offset = 0;
    if (code >= 0x8140 && code <= 0x9FFC) offset = code - 0x8140;
    else if (code >= 0xE040 && code <= 0xEBBF) offset = code - 0xC140;
    else return -1;
    return static_cast<int>((offset >> 8) * 0xC0 + (offset & 0xFF));
}

std::vector<Segment> shortestSegments(const std::string& bytes, int version, bool kanji, std::size_t& bits) {
    const std::vector<Unit> units = splitUnits(bytes, kanji);
    const std::size_t n = units.size();
    if (n == 0) {
        bits = 4 + static_cast<std::size_t>(countFieldBits(SegmentMode::Byte, version));
        return {Segment{SegmentMode::Byte, 0, 0}};
    }
    std::size_t header[4];
    for (SegmentMode m : kModes) header[static_cast<int>(m)] = 4 + static_cast<std::size_t>(countFieldBits(m, version));

    constexpr std::size_t unreachable = std::numeric_limits<std::size_t>::max();
    // cost[i][s]: fewest bits for the first i characters ending in state s; from: the state before.
    std::vector<std::array<std::size_t, kStates>> cost(n + 1);
    std::vector<std::array<std::int8_t, kStates>> from(n + 1);
    for (auto& row : cost) row.fill(unreachable);
    for (std::size_t i = 0; i < n; ++i) {
        const Unit& u = units[i];
        for (int previous = i == 0 ? kNoState : 0; previous < kStates; ++previous) {
            const std::size_t base = previous == kNoState ? 0 : cost[i][static_cast<std::size_t>(previous)];
            if (base == unreachable) continue;
            for (SegmentMode m : kModes) {
                if (!allows(u, m)) continue;
                // A new segment of the open segment's mode only adds a header, so never pays.
                const bool continues = previous != kNoState && modeOfState(previous) == m;
                const int residue = continues ? residueOfState(previous) : 0;
                const std::size_t total =
                    base + characterBits(m, residue, u) + (continues ? 0 : header[static_cast<int>(m)]);
                const auto next = static_cast<std::size_t>(stateOf(m, residue + 1));
                if (total < cost[i + 1][next]) {
                    cost[i + 1][next] = total;
                    from[i + 1][next] = static_cast<std::int8_t>(previous);
                }
            }
        }
    }

    int state = 0;
    for (int s = 1; s < kStates; ++s)
        if (cost[n][static_cast<std::size_t>(s)] < cost[n][static_cast<std::size_t>(state)]) state = s;
    bits = cost[n][static_cast<std::size_t>(state)];

    std::vector<Segment> reversed;
    std::size_t end = bytes.size();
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
    if (bytes.size() > maxSegmentInput) return false;
    const bool eci = options.eci == EciChoice::Utf8 ||
                     (options.eci == EciChoice::Automatic && !options.kanji && needsUtf8Eci(bytes));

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
        const int version = kRangeFirstVersion[range];
        if (options.byteOnly) {
            r.segments = {Segment{SegmentMode::Byte, 0, bytes.size()}};
            r.bits = 4 + static_cast<std::size_t>(countFieldBits(SegmentMode::Byte, version)) + 8 * bytes.size();
        } else {
            r.segments = shortestSegments(bytes, version, options.kanji, r.bits);
        }
        r.bits += eci ? static_cast<std::size_t>(utf8EciBits) : 0;
        // A count past its field could only come with more bits than any symbol of the
        // range holds; checked all the same.
        r.usable = true;
        for (const Segment& s : r.segments)
            if (characterCount(s) >> countFieldBits(s.mode, version) != 0) r.usable = false;
        return r;
    };

    const int levels[2] = {options.level < 0 ? static_cast<int>(EccLevel::M) : options.level,
                           options.level < 0 ? static_cast<int>(EccLevel::L) : -1};
    for (int level : levels) {
        if (level < 0) continue;
        for (int version = options.minVersion; version <= 40; ++version) {
            // No character takes less than a digit's 10/3 bits, so versions far too small are
            // passed over without searching their range.
            const std::size_t capacity = 8 * static_cast<std::size_t>(dataCodewordCount(version, level));
            if (4 + (10 * bytes.size() + 2) / 3 > capacity) continue;
            const RangeResult& r = resultFor(rangeOf(version));
            if (!r.usable || r.bits > capacity) continue;
            plan.version = version;
            plan.level = level;
            plan.utf8Eci = eci;
            plan.segments = r.segments;
            plan.bits = r.bits;
            return true;
        }
    }
    return false;
}

void putSegments(BitStream& bits, const std::string& bytes, const SegmentPlan& plan) {
    if (plan.utf8Eci) putUtf8Eci(bits);
    for (const Segment& s : plan.segments) {
        bits.put(modeIndicator(s.mode), 4);
        bits.put(static_cast<std::uint32_t>(characterCount(s)), countFieldBits(s.mode, plan.version));
        const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
        switch (s.mode) {
            case SegmentMode::Numeric:
                for (std::size_t i = s.begin; i < s.end; i += 3) {
                    const std::size_t digits = s.end - i < 3 ? s.end - i : 3;
                    std::uint32_t value = 0;
                    for (std::size_t k = 0; k < digits; ++k) value = value * 10 + (at(i + k) - '0');
                    bits.put(value, digits == 3 ? 10 : digits == 2 ? 7 : 4);
                }
                break;
            case SegmentMode::Alphanumeric:
                for (std::size_t i = s.begin; i < s.end; i += 2) {
                    if (i + 1 < s.end)
                        bits.put(static_cast<std::uint32_t>(alphanumericValue(at(i)) * 45 + alphanumericValue(at(i + 1))), 11);
                    else
                        bits.put(static_cast<std::uint32_t>(alphanumericValue(at(i))), 6);
                }
                break;
            case SegmentMode::Kanji:
                for (std::size_t i = s.begin; i + 1 < s.end; i += 2)
                    bits.put(static_cast<std::uint32_t>(kanjiValue(at(i), at(i + 1))), 13);
                break;
            default:
                for (std::size_t i = s.begin; i < s.end; ++i) bits.put(at(i), 8);
                break;
        }
    }
}

bool encodeSegments(QrSymbol& symbol, const std::string& bytes, const EncodeOptions& options) {
    SegmentPlan plan;
    if (!planSegments(bytes, options, plan)) return false;
    BitStream bits;
    bits.reserveBits(plan.bits);
    putSegments(bits, bytes, plan);
    const std::vector<std::uint8_t> codewords =
        addErrorCorrection(finishDataCodewords(bits, plan.version, plan.level), plan.version, plan.level);
    layOutSymbol(symbol, plan.version);
    placeCodewords(symbol, codewords);
    chooseAndApplyMask(symbol, plan.version, plan.level);
    return true;
}

}  // namespace qr
