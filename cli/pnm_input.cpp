// PGM and PPM: small enough to read here, and every count in them comes from the file,
// so each one is checked before it sizes anything.
#include <cstdint>
#include <cstring>
#include <vector>

#include "cli/image_input.h"

namespace cli {
namespace {

struct PnmReader {
    const std::string& bytes;
    std::size_t pos = 0;

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

    void skipSpaceAndComments() {
        while (pos < bytes.size()) {
            if (isSpace(bytes[pos])) {
                ++pos;
            } else if (bytes[pos] == '#') {
                while (pos < bytes.size() && bytes[pos] != '\n' && bytes[pos] != '\r') ++pos;
            } else {
                break;
            }
        }
    }

    // A decimal number; false on a missing number or one past `limit`.
    bool number(std::uint64_t limit, std::uint64_t& value) {
        skipSpaceAndComments();
        if (pos >= bytes.size() || bytes[pos] < '0' || bytes[pos] > '9') return false;
        value = 0;
        while (pos < bytes.size() && bytes[pos] >= '0' && bytes[pos] <= '9') {
            value = value * 10 + static_cast<std::uint64_t>(bytes[pos] - '0');
            if (value > limit) return false;
            ++pos;
        }
        return true;
    }
};

// The header's sizes, checked, with the reader at the first sample.
struct PnmLayout {
    bool plain = false, colour = false;
    std::uint64_t width = 0, height = 0, maxval = 0;
    std::size_t samples = 0, sampleBytes = 1;
    const char* format = "";
};

bool readPnmHeader(PnmReader& reader, PnmLayout& layout, std::string& error) {
    const std::string& bytes = reader.bytes;
    if (bytes.size() < 2 || bytes[0] != 'P') {
        error = "not a PGM or PPM image";
        return false;
    }
    const char kind = bytes[1];
    layout.plain = kind == '2' || kind == '3';
    layout.colour = kind == '3' || kind == '6';
    if (!layout.plain && kind != '5' && kind != '6') {
        error = "not a PGM or PPM image";
        return false;
    }
    layout.format = layout.colour ? "corrupt PPM: " : "corrupt PGM: ";
    const std::string format = layout.format;
    reader.pos = 2;

    // Sizes are only read up to a bound past the limits, so that the message can still name them.
    constexpr std::uint64_t sizeBound = 4000000000ull;
    if (!reader.number(sizeBound, layout.width) || !reader.number(sizeBound, layout.height)) {
        error = format + (reader.pos >= bytes.size() ? "file is truncated" : "bad width or height");
        return false;
    }
    if (!checkImageSize(layout.width, layout.height, error)) return false;
    if (!reader.number(65535, layout.maxval) || layout.maxval == 0) {
        error = format + (reader.pos >= bytes.size() ? "file is truncated" : "bad maximum value");
        return false;
    }

    const std::size_t channels = layout.colour ? 3 : 1;
    layout.samples = static_cast<std::size_t>(layout.width * layout.height) * channels;
    layout.sampleBytes = layout.maxval > 255 ? 2 : 1;
    if (layout.plain) {
        // Every sample takes a digit and the space before it: fewer bytes cannot hold them,
        // so a header alone does not get its pixels allocated.
        if (bytes.size() - reader.pos < layout.samples * 2) {
            error = format + "file is truncated";
            return false;
        }
    } else {
        // Exactly one whitespace byte separates the header from the samples.
        if (reader.pos >= bytes.size() || !PnmReader::isSpace(bytes[reader.pos])) {
            error = format + "bad header";
            return false;
        }
        ++reader.pos;
        if (bytes.size() - reader.pos < layout.samples * layout.sampleBytes) {
            error = format + "file is truncated";
            return false;
        }
    }
    return true;
}

// Hands every sample, scaled to 0..255, to put(index, level) in file order. The levels of
// all values come from one table: a division per sample costs more than the rest of the read.
template <class Put>
bool readPnmSamples(PnmReader& reader, const PnmLayout& layout, std::string& error, Put put) {
    const std::uint64_t maxval = layout.maxval;
    std::vector<std::uint8_t> levels(static_cast<std::size_t>(maxval) + 1);
    for (std::uint64_t value = 0; value <= maxval; ++value)
        levels[static_cast<std::size_t>(value)] = static_cast<std::uint8_t>((value * 255 + maxval / 2) / maxval);
    const auto* raw = reinterpret_cast<const unsigned char*>(reader.bytes.data());
    for (std::size_t i = 0; i < layout.samples; ++i) {
        std::uint64_t value = 0;
        if (layout.plain) {
            if (!reader.number(65535, value)) {
                error = std::string(layout.format) + (reader.pos >= reader.bytes.size() ? "file is truncated" : "bad sample");
                return false;
            }
        } else if (layout.sampleBytes == 2) {
            value = static_cast<std::uint64_t>(raw[reader.pos] << 8 | raw[reader.pos + 1]);
            reader.pos += 2;
        } else {
            value = raw[reader.pos++];
        }
        if (value > maxval) {
            error = std::string(layout.format) + "sample above the maximum value";
            return false;
        }
        put(i, levels[static_cast<std::size_t>(value)]);
    }
    return true;
}

}  // namespace

bool decodePnm(const std::string& bytes, BgrxImage& image, std::string& error) {
    PnmReader reader{bytes, 0};
    PnmLayout layout;
    if (!readPnmHeader(reader, layout, error)) return false;
    allocateImage(image, static_cast<int>(layout.width), static_cast<int>(layout.height));
    std::uint8_t* out = image.pixels.data();
    const bool read = layout.colour ? readPnmSamples(reader, layout, error, [out](std::size_t i, std::uint8_t level) {
        out[i / 3 * 4 + 2 - i % 3] = level;  // samples come red, green, blue
    }) : readPnmSamples(reader, layout, error, [out](std::size_t i, std::uint8_t level) {
        out[i * 4] = out[i * 4 + 1] = out[i * 4 + 2] = level;
    });
    if (!read) image = BgrxImage{};
    return read;
}

bool decodePnmGray(const std::string& bytes, qr::GrayImage& gray, std::string& error) {
    PnmReader reader{bytes, 0};
    PnmLayout layout;
    if (!readPnmHeader(reader, layout, error)) return false;
    qr::GrayImage decoded;
    decoded.width = static_cast<int>(layout.width);
    decoded.height = static_cast<int>(layout.height);
    decoded.pixels.resize(static_cast<std::size_t>(layout.width * layout.height));
    std::uint8_t* out = decoded.pixels.data();
    bool read = true;
    if (!layout.plain && !layout.colour && layout.maxval == 255) {
        // Every byte is its own grey level.
        std::memcpy(out, bytes.data() + reader.pos, layout.samples);
    } else if (layout.colour) {
        // The luminance that the decoder's conversion of 32-bit pixels gives.
        unsigned red = 0, green = 0;
        read = readPnmSamples(reader, layout, error, [&](std::size_t i, std::uint8_t level) {
            if (i % 3 == 0) red = level;
            else if (i % 3 == 1) green = level;
            else out[i / 3] = static_cast<std::uint8_t>((77u * red + 150u * green + 29u * level) >> 8);
        });
    } else {
        // (77 + 150 + 29) * level >> 8 is the level itself.
        read = readPnmSamples(reader, layout, error, [out](std::size_t i, std::uint8_t level) { out[i] = level; });
    }
    if (!read) return false;
    gray = std::move(decoded);
    return true;
}

}  // namespace cli
