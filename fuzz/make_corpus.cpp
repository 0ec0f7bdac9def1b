// Writes the seed corpus from the project's own encoder: texts, rendered symbols
// in the decodeGray layout, module grids and codeword sequences.
// Usage: make_corpus <directory>   (creates <directory>/<target>/<name>)
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "qr/symbol/capacity.h"
#include "qr/encode/data_codewords.h"
#include "qr/encode/encode.h"
#include "qr/encode/error_correction.h"
#include "qr/symbol/mode.h"
#include "qr/symbol/version.h"

namespace {

std::filesystem::path root;

// Directories that already exist are no error, and opening truncates: a second run replaces seeds
// of the same name and leaves other files in place.
void put(const std::string& target, const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path dir = root / target;
    std::filesystem::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// A linear congruential generator modulo 2^32. Each byte is the top eight bits of the state, since
// the low bits of such a generator repeat quickly. Equal length and seed give equal bytes; seed 1
// becomes 1015568748, so that text starts with byte 60.
std::string pseudoRandomText(std::size_t length, std::uint32_t seed) {
    std::string s(length, '\0');
    for (char& c : s) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return s;
}

// Ends the program when the text does not fit a symbol, so callers pass lengths the encoder
// accepts.
qr::QrSymbol symbolFor(const std::string& text) {
    qr::QrSymbol symbol;
    if (!qr::encodeText(symbol, text)) std::abort();
    return symbol;
}

// Modules at `scale` pixels with a quiet zone of four modules, turned by quarterTurns * 90 degrees.
std::vector<std::uint8_t> render(const qr::QrSymbol& symbol, int scale, int quarterTurns) {
    const int n = symbol.side;
    // Four quiet modules on either side: 21 modules at scale 2 give (21 + 8) * 2 = 58 pixels a
    // side.
    const int size = (n + 8) * scale;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size, 255);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int r = y / scale - 4, c = x / scale - 4;
            // Maps the output cell back to its source cell, one clockwise quarter turn a pass:
            // with n = 21, output (0, 20) reads source (0, 0). Quiet-zone cells stay outside
            // 0..n-1 through each turn, so the range test can follow the loop.
            for (int t = 0; t < quarterTurns; ++t) {
                const int nr = n - 1 - c;
                c = r;
                r = nr;
            }
            if (r >= 0 && r < n && c >= 0 && c < n && symbol.modules[static_cast<std::size_t>(r) * n + c])
                pixels[static_cast<std::size_t>(y) * size + x] = 20;
        }
    return fuzzinput::writeImage(size, size, pixels);
}

// Segments other than byte mode, which the encoder never writes.
struct Bits {
    std::vector<std::uint8_t> bits;
    // Highest bit first: put(1, 4) appends 0, 0, 0, 1.
    void put(unsigned value, int width) {
        for (int i = width - 1; i >= 0; --i) bits.push_back((value >> i) & 1);
    }
    // Closes the stream and adds error correction. It appends to bits, and nothing cuts a stream
    // longer than the data capacity, so call it once per object and stay within that capacity.
    std::vector<std::uint8_t> codewords(int version, int level) {
        int total = 0, ecc = 0, blocks = 0;
        qr::lookupCapacity(version, level, total, ecc, blocks);
        // ecc counts per block: version 1 at level 0 has 26 - 10 * 1 = 16 data codewords.
        const std::size_t data = static_cast<std::size_t>(total - ecc * blocks);
        // The terminator is up to four zero bits, cut short where the capacity ends. The 41 bits
        // of the numeric seed in main become 45, then 48 with the fill to a whole byte.
        for (int i = 0; i < 4 && bits.size() < 8 * data; ++i) bits.push_back(0);
        while (bits.size() % 8) bits.push_back(0);
        std::vector<std::uint8_t> out;
        for (std::size_t i = 0; i < bits.size(); i += 8) {
            unsigned v = 0;
            for (int b = 0; b < 8; ++b) v = (v << 1) | bits[i + b];
            out.push_back(static_cast<std::uint8_t>(v));
        }
        // Pad codewords alternate, starting with 0xEC: the numeric seed's six codewords get ten
        // more to reach 16, the last one 0x11.
        for (bool ec = true; out.size() < data; ec = !ec) out.push_back(ec ? 0xEC : 0x11);
        return qr::addErrorCorrection(out, version, level);
    }
};

int alnum(char c) { return qr::alphanumericValue(static_cast<unsigned char>(c)); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
        return 2;
    }
    root = argv[1];

    // encodeText: boundaries of the version and level choice, and one past the end.
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"empty", ""},
        {"letter", "A"},
        {"hello", "HELLO WORLD"},
        {"utf8", "\xE4\xBD\xA0\xE5\xA5\xBD, selamat pagi"},
        {"v1m_full", std::string(14, 'x')},
        {"v9m_full", pseudoRandomText(180, 1)},
        {"v40m_full", pseudoRandomText(2331, 2)},
        {"v36l", pseudoRandomText(2332, 3)},
        {"v40l_full", pseudoRandomText(2953, 4)},
        {"too_long", pseudoRandomText(2954, 5)},
    };
    for (const auto& [name, text] : texts) put("fuzz_encode_text", name, bytesOf(text));

    // decodeGray: small rendered symbols, upright and turned; one too narrow.
    put("fuzz_decode_gray", "v1_scale2", render(symbolFor("HELLO"), 2, 0));
    put("fuzz_decode_gray", "v1_scale3_turned", render(symbolFor("tesmo"), 3, 1));
    put("fuzz_decode_gray", "v2_scale2_upside_down", render(symbolFor(pseudoRandomText(20, 6)), 2, 2));
    put("fuzz_decode_gray", "v4_scale2", render(symbolFor("https://example.com/a/fairly/long/path"), 2, 3));
    put("fuzz_decode_gray", "v7_scale2", render(symbolFor(pseudoRandomText(130, 7)), 2, 0));
    // Timing seeds in the texture layout of tests/support/screens.h: plain full-HD tilings, no
    // finder-like content, for the fuzzer to grow from.
    put("fuzz_decode_timing", "blank", {});
    put("fuzz_decode_timing", "stripes_1920x1080", {0x6B, 0x07, 0x23, 0x04, 0, 255, 1, 0, 0, 0, 0, 0, 0x80});
    put("fuzz_decode_timing", "checkerboard_3px_1920x1080", {0x6B, 0x07, 0x23, 0x04, 0, 255, 1, 1, 2, 0, 0, 0, 0x90});
    put("fuzz_decode_timing", "grey_noise_640x480", {0x6B, 0x02, 0xCB, 0x01, 90, 160, 0, 0, 0, 4, 0, 128});
    // A width of 20 pixels cannot hold even the smallest symbol, 21 modules, at one pixel a
    // module.
    put("fuzz_decode_gray", "too_narrow", fuzzinput::writeImage(20, 64, std::vector<std::uint8_t>(20 * 64, 128)));

    // readSymbol: module grids straight from the encoder, with and without version information.
    for (const auto& [name, length] : std::vector<std::pair<std::string, std::size_t>>{
             {"v1", 5}, {"v2", 20}, {"v7", 130}, {"v10", 200}, {"v27", 1000}, {"v40", 2900}}) {
        const qr::QrSymbol symbol = symbolFor(pseudoRandomText(length, static_cast<std::uint32_t>(length)));
        // The version byte follows from the side of the finished symbol, not from the name in the
        // list. A 21-module grid takes 1 + (441 + 7) / 8 = 57 bytes.
        put("fuzz_read_symbol", name, fuzzinput::writeGrid(qr::versionOfSide(symbol.side), symbol.modules));
    }

    // decodeDataCodewords: byte mode at every level and count width, plus the other segment kinds.
    for (int version : {1, 5, 10, 27, 40})
        for (int level = 0; level < 4; ++level) {
            // Three bytes a version fit at all four levels, even in version 1, while the length
            // count grows from 8 to 16 bits at version 10.
            const std::size_t length = static_cast<std::size_t>(version) * 3;
            const std::string text = pseudoRandomText(length, static_cast<std::uint32_t>(version * 4 + level));
            const auto codewords = qr::addErrorCorrection(qr::buildDataCodewords(text, version, level), version, level);
            put("fuzz_decode_data_codewords", "byte_v" + std::to_string(version) + qr::levelName(level),
                fuzzinput::writeCodewords(version, level, codewords));
        }
    {
        Bits b;  // numeric "01234567"
        // Mode 1, then the count in 10 bits. Three digits take 10 bits and the last two take 7;
        // the group 012 is stored as 12, and its fixed size of three digits brings the zero back.
        b.put(1, 4), b.put(8, 10), b.put(12, 10), b.put(345, 10), b.put(67, 7);
        put("fuzz_decode_data_codewords", "numeric_v1M", fuzzinput::writeCodewords(1, 0, b.codewords(1, 0)));
    }
    {
        Bits b;  // alphanumeric "HELLO WORLD" then ECI and a byte segment, at version 10 widths
        const std::string s = "HELLO WORLD";
        b.put(2, 4), b.put(static_cast<unsigned>(s.size()), 11);
        // A pair is 45 * first + second in 11 bits: H = 17 and E = 14 give 779. Eleven characters
        // leave D over, which takes 6 bits on its own.
        for (std::size_t i = 0; i + 1 < s.size(); i += 2) b.put(static_cast<unsigned>(alnum(s[i]) * 45 + alnum(s[i + 1])), 11);
        b.put(static_cast<unsigned>(alnum(s.back())), 6);
        b.put(7, 4), b.put(26, 8);
        b.put(4, 4), b.put(2, 16), b.put('o', 8), b.put('k', 8);
        put("fuzz_decode_data_codewords", "mixed_v10Q", fuzzinput::writeCodewords(10, 3, b.codewords(10, 3)));
    }
    {
        Bits b;  // numeric count too large for the bits left, at version 27 widths
        // 9999 digits would need 3333 groups of ten bits, but only one group follows. Error
        // correction is computed over this stream as it is, so it agrees with the wrong count.
        b.put(1, 4), b.put(9999, 14), b.put(123, 10);
        put("fuzz_decode_data_codewords", "numeric_short_v27H", fuzzinput::writeCodewords(27, 2, b.codewords(27, 2)));
    }
    // Damaged symbols: payload length, payload, module size, then damage records (kind, x, y, size, level).
    const struct { const char* name; std::string payload; int scale; std::vector<std::uint8_t> records; } damaged[] = {
        {"clean_v1", "HELLO", 2, {}},
        {"flipped_modules", "https://example.com/", 3, {0, 10, 10, 0, 0, 0, 3, 17, 0, 0, 0, 20, 5, 0, 0}},
        {"smudge", pseudoRandomText(40, 8), 2, {1, 120, 120, 12, 128}},
        {"noise_and_scratch", "tesmo damaged", 3, {2, 60, 60, 10, 7, 3, 0, 100, 1, 40}},
        {"uneven_light_blur", pseudoRandomText(100, 9), 2, {4, 0, 0, 0, 250, 5, 30, 30, 20, 0}},
    };
    for (const auto& d : damaged) {
        // The length has one byte, so a payload must stay within 255 bytes; the longest here has
        // 100.
        std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(d.payload.size())};
        bytes.insert(bytes.end(), d.payload.begin(), d.payload.end());
        bytes.push_back(static_cast<std::uint8_t>(d.scale - 1));
        bytes.insert(bytes.end(), d.records.begin(), d.records.end());
        put("fuzz_damaged_qr", d.name, bytes);
    }

    // Command lines, arguments separated by zero bytes.
    const std::vector<std::pair<std::string, std::string>> commandLines = {
        {"encode", std::string("encode\0-o\0x.png\0-s\0" "3\0-m0\0hi", 27)},
        {"encode_long", std::string("encode\0--type=svg\0--size\0" "7\0--\0-x", 32)},
        {"decode", std::string("decode\0-r\0a.png\0\x1b[31m\xc2\x9b", 23)},
        {"help", "--help"},
        {"bad", std::string("encode\0--invert=yes\0\xff\xfe", 22)},
    };
    // The strings with zero bytes are built with explicit lengths, as a bare literal would end at
    // the first zero; a changed literal needs its length counted again. The splits before a digit
    // keep the zero escape and the digit from merging into one octal escape.
    for (const auto& [name, line] : commandLines) put("fuzz_arguments", name, bytesOf(line));

    put("fuzz_decode_data_codewords", "bad_version", fuzzinput::writeCodewords(41, 0, std::vector<std::uint8_t>(30, 0x40)));
    put("fuzz_decode_data_codewords", "bad_level", fuzzinput::writeCodewords(1, 4, std::vector<std::uint8_t>(30, 0x40)));
    return 0;
}
