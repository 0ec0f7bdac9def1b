#pragma once
// The byte layouts of the fuzz inputs, shared by the targets and the corpus generator.
//   decodeGray:          width (2 bytes, little-endian), height (2 bytes), grey pixels
//   readSymbol:          version selector (1 byte), cells packed 8 per byte, row-major, MSB first
//   decodeDataCodewords: version (signed byte), level (signed byte), codewords
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "qr/symbol/version.h"

namespace fuzzinput {

// The contract of every decoder entry that fills a text: a false result leaves the caller's
// text alone, a true one gives some text. decode(text) makes the call.
template <class Decode>
void checkTextContract(Decode decode) {
    const std::string previous = "previous text";
    std::string text = previous;
    const bool ok = decode(text);
    if (!ok && text != previous) std::abort();
    if (ok && text.empty()) std::abort();
}

constexpr int maxSide = 4096;                 // per image side
constexpr std::size_t maxPixels = 1u << 18;   // keeps one run of the decoder short (fast fuzzing)

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// Missing pixels repeat the given ones, so a short input can still fill a large image;
// with no pixel bytes at all the image is white. False when the image would be too big.
inline bool parseImage(const std::uint8_t* data, std::size_t size, Image& image) {
    if (size < 4) return false;
    image.width = (data[0] | (data[1] << 8)) % (maxSide + 1);
    image.height = (data[2] | (data[3] << 8)) % (maxSide + 1);
    const std::size_t count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    if (count > maxPixels) return false;
    const std::uint8_t* rest = data + 4;
    const std::size_t restSize = size - 4;
    image.pixels.assign(count, 255);
    if (restSize > 0)
        for (std::size_t i = 0; i < count; ++i) image.pixels[i] = rest[i % restSize];
    return true;
}

inline std::vector<std::uint8_t> writeImage(int width, int height, const std::vector<std::uint8_t>& pixels) {
    std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(width & 0xFF), static_cast<std::uint8_t>(width >> 8),
                                     static_cast<std::uint8_t>(height & 0xFF), static_cast<std::uint8_t>(height >> 8)};
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// Any first byte selects one of the 40 sizes; cells the input does not reach are light.
inline bool parseGrid(const std::uint8_t* data, std::size_t size, int& version, int& side, std::vector<std::uint8_t>& cells) {
    if (size < 1) return false;
    version = 1 + data[0] % 40;
    side = qr::sideOfVersion(version);
    cells.assign(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), 0);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::size_t byte = 1 + i / 8;
        if (byte >= size) break;
        cells[i] = (data[byte] >> (7 - i % 8)) & 1;
    }
    return true;
}

inline std::vector<std::uint8_t> writeGrid(int version, const std::vector<std::uint8_t>& cells) {
    std::vector<std::uint8_t> out(1 + (cells.size() + 7) / 8, 0);
    out[0] = static_cast<std::uint8_t>(version - 1);
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (cells[i]) out[1 + i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
    return out;
}

inline bool parseCodewords(const std::uint8_t* data, std::size_t size, int& version, int& level, std::vector<std::uint8_t>& codewords) {
    if (size < 2) return false;
    version = static_cast<std::int8_t>(data[0]);
    level = static_cast<std::int8_t>(data[1]);
    codewords.assign(data + 2, data + size);
    return true;
}

inline std::vector<std::uint8_t> writeCodewords(int version, int level, const std::vector<std::uint8_t>& codewords) {
    std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(version), static_cast<std::uint8_t>(level)};
    out.insert(out.end(), codewords.begin(), codewords.end());
    return out;
}

}  // namespace fuzzinput
