/*
 * Builds the strings that the decode command prints: JSON objects for results and a sentence for
 * an incomplete structured-append message. jsonObject puts an object together by hand, sending
 * file name, text and character set through jsonString and the exact symbol bytes through base64,
 * because those bytes need not be UTF-8. Nothing is printed or kept between calls. Part positions
 * count from 0 in the JSON and from 1 in the sentence.
 */
#include "cli/decode_output.h"

#include <algorithm>
#include <cstdio>

#include "qr/symbol/level.h"
#include "qr/symbol/utf8.h"

namespace cli {

// Takes three bytes at a time as one 24-bit group and cuts it into four 6-bit digits. In a short
// last group the absent bytes count as zero bits and '=' replaces their digits: the single byte
// 0x4D gives 0x4D0000, digits 19 and 16, so "TQ==".
std::string base64(std::string_view bytes) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        // Without the cast to unsigned char, a byte from 0x80 up could be negative and set bits
        // across the whole group.
        unsigned group = static_cast<unsigned char>(bytes[i]) << 16;
        if (left > 1) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (left > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
        out += digits[(group >> 18) & 63];
        out += digits[(group >> 12) & 63];
        out += left > 1 ? digits[(group >> 6) & 63] : '=';
        out += left > 2 ? digits[group & 63] : '=';
    }
    return out;
}

namespace {

// Length of the well-formed UTF-8 sequence at text[i], or 0.
std::size_t sequenceLength(std::string_view text, std::size_t i) {
    std::size_t end = i;
    std::uint32_t codePoint = 0;
    return qr::nextUtf8(text, end, codePoint) ? end - i : 0;
}

}  // namespace

std::string jsonString(std::string_view utf8) {
    std::string out = "\"";
    for (std::size_t i = 0; i < utf8.size();) {
        const char c = utf8[i];
        const unsigned char byte = static_cast<unsigned char>(c);
        const std::size_t length = sequenceLength(utf8, i);
        if (length == 0) {
            // Any JSON reader must be able to parse the output, whatever a file name holds.
            out += "\\uFFFD";
            // Steps over one byte only, so each bad byte gets its own replacement and a valid
            // sequence right after it is still found.
            ++i;
            continue;
        }
        const unsigned char next = length == 2 ? static_cast<unsigned char>(utf8[i + 1]) : 0;
        if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            // C1 controls too, so that the JSON is as safe on a terminal as the plain output.
            char escaped[8];
            // Six characters and the terminating zero fit in the eight bytes.
            std::snprintf(escaped, sizeof escaped, "\\u%04X", next);
            out += escaped;
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (byte < 0x20 || byte == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", byte);
            out += escaped;
        } else {
            // Copies the whole sequence, so a character of several bytes is not split.
            out.append(utf8.substr(i, length));
        }
        i += length;
    }
    return out + "\"";
}

namespace {

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string list(const std::vector<int>& values) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) out += (i ? ", " : "") + std::to_string(values[i]);
    return out + "]";
}

}  // namespace

std::string jsonObject(const std::string& file, const qr::DecodeResult& result, const qr::MissingParts* gap) {
    std::string out = "{\"file\": " + jsonString(file) + ", \"text\": " + jsonString(result.text) +
                      ", \"bytes\": \"" + base64(result.bytes) + "\", \"charset\": " + jsonString(result.charset) +
                      ", \"version\": " + std::to_string(result.version) + ", \"level\": \"" +
                      qr::levelName(result.level & 3) + "\", \"corners\": [";
    for (std::size_t i = 0; i < result.corners.size(); ++i)
        out += std::string(i ? ", " : "") + "[" + number(result.corners[i].x) + ", " + number(result.corners[i].y) + "]";
    out += "], \"structuredAppend\": ";
    if (result.appendCount > 0) {
        std::vector<int> parts;
        const std::vector<int> noneMissing;
        // A reference to one of two lists; noneMissing is a named variable so that it lives as
        // long as the reference.
        const std::vector<int>& missing = gap ? gap->missing : noneMissing;
        if (gap && gap->parityFailed) {
            // After a failed parity check the parts stay separate results, so each object names
            // its own position alone.
            parts.push_back(result.appendIndex);
        } else {
            // Otherwise the parts are the positions not listed as missing: count 3 with missing
            // [1] gives [0, 2].
            for (int k = 0; k < result.appendCount; ++k)
                if (std::find(missing.begin(), missing.end(), k) == missing.end()) parts.push_back(k);
        }
        // whole is true just when there is no gap, so a failed parity check gives false although
        // missing may be empty.
        out += "{\"count\": " + std::to_string(result.appendCount) + ", \"parity\": " + std::to_string(result.appendParity) +
               ", \"parts\": " + list(parts) + ", \"missing\": " + list(missing) +
               ", \"whole\": " + (gap ? "false" : "true") + "}";
    } else {
        out += "null";
    }
    return out + "}";
}

std::string describeMissing(const qr::MissingParts& parts) {
    if (parts.parityFailed)
        return "structured append: the " + std::to_string(parts.count) +
               " parts found do not make one message (parity check failed); printed as parts";
    // Joins the numbers as in a sentence: missing 0, 2 and 3 of 5 gives "parts 1, 3 and 4 of 5
    // missing", and a single one gives "part 1 of 5 missing".
    std::string which;
    for (std::size_t i = 0; i < parts.missing.size(); ++i) {
        if (i) which += i + 1 == parts.missing.size() ? " and " : ", ";
        which += std::to_string(parts.missing[i] + 1);
    }
    return "structured append: part" + std::string(parts.missing.size() > 1 ? "s " : " ") + which + " of " +
           std::to_string(parts.count) + " missing";
}

}  // namespace cli
