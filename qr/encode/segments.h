#pragma once
// Segment optimisation: the shortest mix of numeric, alphanumeric, byte and Kanji segments
// for a byte string, the version that holds it, and the symbol made from it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qr/encode/data_codewords.h"
#include "qr/encode/encode.h"
#include "qr/symbol/mode.h"

namespace qr {

struct Segment {
    SegmentMode mode = SegmentMode::Byte;
    std::size_t begin = 0, end = 0;  // bytes [begin, end) of the input
};

enum class EciChoice {
    Automatic,  // ECI 26 when needsUtf8Eci(bytes), never for Shift_JIS input
    Utf8,       // always ECI 26
    None,       // never
};

struct EncodeOptions {
    int level = -1;       // EccLevel index 0..3; -1: M, or L when M cannot hold the text
    int minVersion = 1;   // the smallest version to use, 1..40
    bool kanji = false;   // the input is Shift_JIS: its Kanji characters may use Kanji segments
    bool byteOnly = false;  // one byte segment, the symbol encodeText makes
    EciChoice eci = EciChoice::Automatic;
};

struct SegmentPlan {
    int version = 0, level = 0;
    bool utf8Eci = false;
    std::vector<Segment> segments;
    std::size_t bits = 0;  // ECI header and segments, before terminator and padding
};

// Most bytes any symbol can hold: numeric digits at version 40-L.
constexpr std::size_t maxSegmentInput = 7089;

// The exact shortest segment list for the count widths of `version`; bits receives its length
// without ECI. With kanji the input is read as Shift_JIS characters, which are never split.
std::vector<Segment> shortestSegments(const std::string& bytes, int version, bool kanji, std::size_t& bits);

// The shortest segments of each count-width range and the smallest version (from minVersion)
// that holds them. False when nothing fits or the options are out of range.
bool planSegments(const std::string& bytes, const EncodeOptions& options, SegmentPlan& plan);

// The ECI header, when planned, then every segment.
void putSegments(BitStream& bits, const std::string& bytes, const SegmentPlan& plan);

// Plans and builds the symbol. False leaves symbol untouched.
// The bit stream's codewords with their error correction, laid out and masked into symbol.
void finishSymbol(QrSymbol& symbol, const BitStream& bits, int version, int level);

bool encodeSegments(QrSymbol& symbol, const std::string& bytes, const EncodeOptions& options);

}  // namespace qr
