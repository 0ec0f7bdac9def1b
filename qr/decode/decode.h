#pragma once
// The QR decoder's public interface: a grey image in, the content of a readable symbol out.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qr/geom/image.h"
#include "qr/geom/point.h"
#include "qr/symbol/mode.h"

namespace qr {

// Luminance of 32-bit pixels stored blue, green, red, unused: g = (77R + 150G + 29B) >> 8.
// Rows follow each other without padding. Non-positive sizes or a null buffer give an empty image.
GrayImage grayFromBgrx(const std::uint8_t* pixels, int width, int height);

// Decodes the first QR symbol found. Replaces text with its content bytes only on success.
// Every block passes Reed-Solomon correction before its data is trusted, so a misread
// symbol gives false rather than a wrong text. True means some bytes: a symbol with no data
// gives false here, and an empty text from decodeSymbol and decodeAllSymbols.
bool decodeGray(const GrayImage& gray, std::string& text);

// One data segment as the symbol carries it: Kanji as Shift_JIS byte pairs, Hanzi as GB2312
// byte pairs, numeric and alphanumeric as ASCII. eci is the designator in force, or -1.
struct DecodedSegment {
    SegmentMode mode = SegmentMode::Byte;
    int eci = -1;
    std::string bytes;
};

using PixelPoint = Point;

struct DecodeResult {
    std::string bytes;    // every segment's bytes, in order
    std::string text;     // the bytes converted to UTF-8
    std::string charset;  // what the text was converted from, e.g. "UTF-8", "Shift_JIS"; several joined by ","
    std::vector<int> ecis;
    std::vector<DecodedSegment> segments;
    int model = 2;
    int version = 0;
    int level = 0;  // the format field: 0 M, 1 L, 2 H, 3 Q
    int mask = 0;
    bool mirrored = false;
    int appendIndex = -1;  // structured append: position 0..15, -1 when the symbol stands alone
    int appendCount = 0;   // symbols in the sequence, 0 when it stands alone
    int appendParity = 0;  // XOR of every byte of the whole message
    int fnc1 = 0;          // 0 none, 1 in first position (GS1), 2 in second position
    int applicationIndicator = -1;  // with fnc1 == 2: 0..99, or a letter's code + 100
    std::string symbologyId;        // "]Q0" .. "]Q6"
    std::array<PixelPoint, 4> corners{};  // top-left, top-right, bottom-right, bottom-left
};

// Converts bytes in a character set (names as in the IANA registry, e.g. "Shift_JIS",
// "GB18030", "ISO-8859-2", "windows-1251") to UTF-8. strict: false on any byte it cannot
// convert; otherwise such bytes become U+FFFD. False too for a character set it does not know.
using CharsetConverter = bool (*)(std::string_view charset, std::string_view bytes, bool strict, std::string& utf8);

struct TextOptions {
    CharsetConverter convert = nullptr;  // the platform's; without it only UTF-8, UTF-16BE,
                                         // US-ASCII and ISO-8859-1 convert
    std::string_view preferred;          // breaks a tie of the guess: the user's own character set
    std::string_view forced;             // takes every byte segment in this character set
};

// Fills text and charset from the segments. Byte data takes, in this order: its ECI; UTF-8
// when valid; else the best of Shift_JIS, GB18030 and ISO-8859-1 (see text_conversion.cpp).
void convertText(DecodeResult& result, const TextOptions& options);

// How a search may run. threads: the cores its thresholds of large images may use at once; the
// results (texts, corners, order) and the work budget's charges are the same on any number.
struct SearchOptions {
    int threads = 1;
};

// Decodes the first QR symbol found, with its text. result is replaced only on success.
bool decodeSymbol(const GrayImage& gray, DecodeResult& result, const TextOptions& options = {}, const SearchOptions& search = {});

// Every symbol in the image, each once, in reading order (top to bottom, then left to right),
// under one work budget for the whole call.
std::vector<DecodeResult> decodeAllSymbols(const GrayImage& gray, const TextOptions& options = {}, const SearchOptions& search = {});

// A structured-append sequence that did not make a whole message: parts missing, or every
// part there but their bytes failing the parity (parts of different messages).
struct MissingParts {
    int count = 0;
    int parity = 0;
    std::vector<int> missing;         // positions, ascending; empty when the parity failed
    bool parityFailed = false;        // the parts are left apart, never joined
    std::vector<std::size_t> results; // in the joined list: the incomplete message, or each part left apart
};

// Joins the parts of each structured-append message into one result, in the place of its first
// part: bytes and segments in position order, the text converted anew. Parts of one count and
// parity are told apart into messages whose bytes XOR to the parity; the second sighting of a
// part is dropped. A sequence with parts missing is joined from what was found (its lowest
// position is kept as appendIndex); one whose parts fail the parity stays as separate parts.
// The joined result keeps the count, the parity and the first part's corners, version, level
// and mask. origins, when given, receives for each result the index it came from (its first
// part). Returns the sequences that did not make a whole message.
std::vector<MissingParts> joinStructuredAppend(std::vector<DecodeResult>& results, const TextOptions& options = {},
                                               std::vector<std::size_t>* origins = nullptr);

}  // namespace qr
