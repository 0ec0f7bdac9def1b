// PGM and PPM: small enough to read here, and every count in them comes from the file,
// so each one is checked before it sizes anything.
#include <cstdint>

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

}  // namespace

bool decodePnm(const std::string& bytes, BgrxImage& image, std::string& error) {
    if (bytes.size() < 2 || bytes[0] != 'P') {
        error = "not a PGM or PPM image";
        return false;
    }
    const char kind = bytes[1];
    const bool plain = kind == '2' || kind == '3';
    const bool colour = kind == '3' || kind == '6';
    if (!plain && kind != '5' && kind != '6') {
        error = "not a PGM or PPM image";
        return false;
    }
    const char* format = colour ? "corrupt PPM: " : "corrupt PGM: ";
    PnmReader reader{bytes, 2};

    // Sizes are only read up to a bound past the limits, so that the message can still name them.
    constexpr std::uint64_t sizeBound = 4000000000ull;
    std::uint64_t width = 0, height = 0, maxval = 0;
    if (!reader.number(sizeBound, width) || !reader.number(sizeBound, height)) {
        error = std::string(format) + (reader.pos >= bytes.size() ? "file is truncated" : "bad width or height");
        return false;
    }
    if (!checkImageSize(width, height, error)) return false;
    if (!reader.number(65535, maxval) || maxval == 0) {
        error = std::string(format) + (reader.pos >= bytes.size() ? "file is truncated" : "bad maximum value");
        return false;
    }

    const std::size_t channels = colour ? 3 : 1;
    const std::size_t samples = static_cast<std::size_t>(width * height) * channels;
    const std::size_t sampleBytes = maxval > 255 ? 2 : 1;
    if (plain) {
        // Every sample takes a digit and the space before it: fewer bytes cannot hold them,
        // so a header alone does not get its pixels allocated.
        if (bytes.size() - reader.pos < samples * 2) {
            error = std::string(format) + "file is truncated";
            return false;
        }
    } else {
        // Exactly one whitespace byte separates the header from the samples.
        if (reader.pos >= bytes.size() || !PnmReader::isSpace(bytes[reader.pos])) {
            error = std::string(format) + "bad header";
            return false;
        }
        ++reader.pos;
        if (bytes.size() - reader.pos < samples * sampleBytes) {
            error = std::string(format) + "file is truncated";
            return false;
        }
    }

    allocateImage(image, static_cast<int>(width), static_cast<int>(height));
    std::uint8_t* out = image.pixels.data();
    const auto* raw = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t i = 0; i < samples; ++i) {
        std::uint64_t value = 0;
        if (plain) {
            if (!reader.number(65535, value)) {
                error = std::string(format) + (reader.pos >= bytes.size() ? "file is truncated" : "bad sample");
                image = BgrxImage{};
                return false;
            }
        } else if (sampleBytes == 2) {
            value = static_cast<std::uint64_t>(raw[reader.pos] << 8 | raw[reader.pos + 1]);
            reader.pos += 2;
        } else {
            value = raw[reader.pos++];
        }
        if (value > maxval) {
            error = std::string(format) + "sample above the maximum value";
            image = BgrxImage{};
            return false;
        }
        const auto level = static_cast<std::uint8_t>((value * 255 + maxval / 2) / maxval);
        const std::size_t pixel = i / channels;
        if (colour) {
            out[pixel * 4 + 2 - i % 3] = level;  // samples come red, green, blue
        } else {
            out[pixel * 4] = out[pixel * 4 + 1] = out[pixel * 4 + 2] = level;
        }
    }
    return true;
}

}  // namespace cli
