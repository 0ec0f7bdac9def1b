// Draws tesmo's application icon and writes it as one .ico: a blue tile with a white card that
// carries a QR mark made by tesmo's own encoder.
//   make_icon OUTPUT.ico
// Sizes 16 to 64 are stored as 32-bit DIBs, 256 as PNG, as Windows expects them.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "qr/encode/encode.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Channels run from 0 to 1. drawIcon also uses the type to add up samples, where the fields exceed
// that range.
struct Rgba {
    double r, g, b, a;
};

constexpr Rgba tileColour{0.106, 0.376, 0.788, 1.0};
constexpr Rgba cardColour{1.0, 1.0, 1.0, 1.0};
constexpr Rgba moduleColour{0.059, 0.129, 0.251, 1.0};
constexpr int sizes[] = {16, 20, 24, 32, 40, 48, 64, 256};

struct Box {
    double left, top, right, bottom, radius;
    // dx and dy measure how far the point lies beyond the centre of the nearest corner circle, and
    // are 0 between the centres, so only corners can fail the last test. With a 32-pixel tile and
    // radius 6.4, the point (0.125, 0.125) gives dx = dy = 6.275, whose squares sum to 78.75
    // against 40.96: outside.
    bool contains(double x, double y) const {
        if (x < left || x >= right || y < top || y >= bottom) return false;
        const double dx = x < left + radius ? left + radius - x : (x > right - radius ? x - (right - radius) : 0);
        const double dy = y < top + radius ? top + radius - y : (y > bottom - radius ? y - (bottom - radius) : 0);
        return dx * dx + dy * dy <= radius * radius;
    }
};

// The mark: the symbol of "tesmo" where it has room; below 64 pixels its modules would blur,
// so small icons show an 11-module sketch: three small finders and the symbol's last corner.
std::vector<std::uint8_t> markModules(const qr::QrSymbol& symbol, int side) {
    if (side == symbol.side) return symbol.modules;
    std::vector<std::uint8_t> mark(static_cast<std::size_t>(side * side), 0);
    auto set = [&](int row, int column) { mark[static_cast<std::size_t>(row * side + column)] = 1; };
    // With side 11 the finders cover 0 to 4 and 6 to 10, which leaves row and column 5 clear
    // between them.
    for (const auto [top, left] : {std::array{0, 0}, std::array{0, side - 5}, std::array{side - 5, 0}}) {
        for (int i = 0; i < 5; ++i) {
            set(top, left + i);
            set(top + 4, left + i);
            set(top + i, left);
            set(top + i, left + 4);
        }
        set(top + 2, left + 2);
    }
    for (int r = side - 5; r < side; ++r) {
        for (int c = side - 5; c < side; ++c) {
            // Aligns the last corners of sketch and symbol: for a 21-module symbol and side 11,
            // row 6 reads row 16 and row 10 reads row 20.
            const int sr = symbol.side - side + r, sc = symbol.side - side + c;
            if (symbol.modules[static_cast<std::size_t>(sr * symbol.side + sc)]) set(r, c);
        }
    }
    return mark;
}

// Straight-alpha RGBA, top row first. Module and card edges sit on whole pixels; only the
// rounded corners are smoothed, by 4 x 4 samples per pixel.
Bytes drawIcon(const qr::QrSymbol& symbol, int size) {
    const int side = size >= 64 ? symbol.side : 11;
    const std::vector<std::uint8_t> mark = markModules(symbol, side);
    // A whole number of pixels per module, aiming at 68 percent of the icon. Size 32 with 11
    // modules gives 21.76 / 11, rounded to 2, so the grid is 22 wide, starts at 5, and the card
    // spans 3 to 29.
    const int module = std::max(1, static_cast<int>(std::lround(size * 0.68 / side)));
    const int grid = module * side;
    const int origin = (size - grid) / 2;
    const int pad = std::max(1, module);
    const Box tile{0, 0, static_cast<double>(size), static_cast<double>(size), size * 0.2};
    const Box card{static_cast<double>(origin - pad), static_cast<double>(origin - pad),
                   static_cast<double>(origin + grid + pad), static_cast<double>(origin + grid + pad), pad * 0.9};

    Bytes pixels(static_cast<std::size_t>(size * size * 4));
    constexpr int samples = 4;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Rgba sum{0, 0, 0, 0};
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    // Samples sit at the centres of a 4 x 4 raster: 0.125, 0.375, 0.625 and 0.875
                    // of the pixel.
                    const double px = x + (sx + 0.5) / samples, py = y + (sy + 0.5) / samples;
                    Rgba colour{0, 0, 0, 0};
                    if (tile.contains(px, py)) colour = tileColour;
                    if (card.contains(px, py)) {
                        colour = cardColour;
                        const int c = (static_cast<int>(px) - origin), r = (static_cast<int>(py) - origin);
                        // In the card's padding c and r fall outside the grid, so this range check
                        // must come before the lookup in mark.
                        if (c >= 0 && r >= 0 && c < grid && r < grid &&
                            mark[static_cast<std::size_t>((r / module) * side + c / module)]) {
                            colour = moduleColour;
                        }
                    }
                    // Colours are weighted by alpha so that transparent samples, which are black
                    // here, do not darken the rounded edge.
                    sum.r += colour.r * colour.a;
                    sum.g += colour.g * colour.a;
                    sum.b += colour.b * colour.a;
                    sum.a += colour.a;
                }
            }
            std::uint8_t* p = &pixels[static_cast<std::size_t>((y * size + x) * 4)];
            const double alpha = sum.a / (samples * samples);
            auto channel = [&](double premultiplied) {
                // Dividing by the summed alpha gives straight colour again; a pixel without any
                // coverage would divide by zero and becomes 0. With 8 of 16 samples on the tile,
                // colour stays the full blue and alpha becomes 128.
                return static_cast<std::uint8_t>(sum.a > 0 ? premultiplied / sum.a * 255.0 + 0.5 : 0);
            };
            p[0] = channel(sum.r);
            p[1] = channel(sum.g);
            p[2] = channel(sum.b);
            p[3] = static_cast<std::uint8_t>(alpha * 255.0 + 0.5);
        }
    }
    return pixels;
}

// Low byte first, the order of the ICO and DIB fields; PNG and zlib need put32BigEndian instead.
void put16(Bytes& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
void put32BigEndian(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// BITMAPINFOHEADER with twice the height, BGRA rows bottom-up, then the 1-bit AND mask.
Bytes dibImage(const Bytes& rgba, int size) {
    // Mask rows are padded to whole 32-bit words: 4 bytes for size 20, 8 bytes for size 40.
    const int maskStride = (size + 31) / 32 * 4;
    Bytes out;
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(size));
    put32(out, static_cast<std::uint32_t>(size * 2));
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);
    // Pixels and mask together: 1024 + 64 = 1088 bytes for size 16.
    put32(out, static_cast<std::uint32_t>(size * size * 4 + maskStride * size));
    for (int i = 0; i < 4; ++i) put32(out, 0);
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            const std::uint8_t* p = &rgba[static_cast<std::size_t>((y * size + x) * 4)];
            out.insert(out.end(), {p[2], p[1], p[0], p[3]});
        }
    }
    for (int y = size - 1; y >= 0; --y) {
        Bytes row(static_cast<std::size_t>(maskStride), 0);
        for (int x = 0; x < size; ++x) {
            // A set mask bit marks a fully transparent pixel; partly covered ones stay 0 and rely
            // on their alpha.
            if (rgba[static_cast<std::size_t>((y * size + x) * 4 + 3)] == 0) {
                // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
                row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// Deflate with the fixed Huffman codes and matches at distance 1 and one row back: enough for
// an image of flat areas.
class FixedDeflate {
public:
    // Output is appended to the caller's buffer, which must outlive this object; bytes already
    // there, such as a zlib header, stay in front.
    explicit FixedDeflate(Bytes& out) : out_(out) {}

    // Greedy: at each position the longer of the two candidate matches wins, otherwise one literal
    // is written. rowLength must be from 1 to 32768, the reach of a deflate distance. Use an
    // object for one call only, as the bit state is not reset at the end.
    void compress(const Bytes& data, std::size_t rowLength) {
        bits(1, 1);  // final block
        bits(1, 2);  // fixed codes
        std::size_t i = 0;
        while (i < data.size()) {
            std::size_t bestLength = 0, bestDistance = 0;
            for (std::size_t distance : {std::size_t{1}, rowLength}) {
                if (distance > i) continue;
                std::size_t length = 0;
                // A match may run past i into the bytes it produces itself, which is how distance
                // 1 encodes a run: 300 equal bytes become one literal and matches of 258 and 41.
                // 258 is deflate's longest match.
                while (length < 258 && i + length < data.size() && data[i + length] == data[i + length - distance]) {
                    ++length;
                }
                // On a tie the first candidate, distance 1, stays, and it needs no extra distance
                // bits.
                if (length > bestLength) {
                    bestLength = length;
                    bestDistance = distance;
                }
            }
            // Deflate has no match shorter than 3.
            if (bestLength >= 3) {
                match(bestLength, bestDistance);
                i += bestLength;
            } else {
                symbol(data[i++]);
            }
        }
        // End-of-block symbol, needed even when data is empty. The last partial byte is then
        // flushed with its upper bits zero.
        symbol(256);
        if (bitCount_ > 0) out_.push_back(static_cast<std::uint8_t>(bitBuffer_));
    }

private:
    // Fills each byte from its lowest bit, sending the value's lowest bit first, as deflate wants
    // for header fields and extra bits. A count of 0 writes nothing.
    void bits(std::uint32_t value, int count) {
        for (int k = 0; k < count; ++k) {
            bitBuffer_ |= ((value >> k) & 1u) << bitCount_;
            if (++bitCount_ == 8) {
                out_.push_back(static_cast<std::uint8_t>(bitBuffer_));
                bitBuffer_ = 0;
                bitCount_ = 0;
            }
        }
    }
    // Huffman codes go most significant bit first.
    void code(std::uint32_t value, int length) {
        for (int k = length - 1; k >= 0; --k) bits((value >> k) & 1u, 1);
    }
    // The fixed literal and length code: the symbol's range decides both the code's length and its
    // first value. For example, 256 is seven zero bits and 144 is the nine-bit code 0x190.
    void symbol(unsigned s) {
        if (s < 144) code(0x30 + s, 8);
        else if (s < 256) code(0x190 + (s - 144), 9);
        else if (s < 280) code(s - 256, 7);
        else code(0xC0 + (s - 280), 8);
    }
    void match(std::size_t length, std::size_t distance) {
        static constexpr unsigned lengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        static constexpr int lengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        static constexpr unsigned distanceBase[] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                                    33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
        // Searching from the top finds the largest base that fits, and gives 258 its own code
        // without extra bits. Length 20 takes base 19 at index 12: symbol 269, then the value 1 in
        // two bits. The search ends because length is at least 3.
        int l = 28;
        while (lengthBase[l] > length) --l;
        symbol(257 + static_cast<unsigned>(l));
        bits(static_cast<std::uint32_t>(length - lengthBase[l]), lengthExtra[l]);
        int d = 29;
        while (distanceBase[d] > distance) --d;
        code(static_cast<std::uint32_t>(d), 5);
        // A row distance of 1025, for the 256-pixel icon, is code 20 with nine extra bits of value
        // 0.
        bits(static_cast<std::uint32_t>(distance - distanceBase[d]), d < 4 ? 0 : d / 2 - 1);
    }

    Bytes& out_;
    std::uint32_t bitBuffer_ = 0;
    int bitCount_ = 0;
};

std::uint32_t crc32(const std::uint8_t* data, std::size_t length) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        // The bracket is all ones when the low bit is set and zero otherwise, so the polynomial is
        // applied without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void chunk(Bytes& png, const char* type, const Bytes& data) {
    put32BigEndian(png, static_cast<std::uint32_t>(data.size()));
    // The checksum covers type and data but not the length, so it starts after the length field.
    // type must have at least four characters.
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    put32BigEndian(png, crc32(&png[start], png.size() - start));
}

// RGBA, 8 bits per channel, each row with the Sub filter, one zlib stream.
Bytes pngImage(const Bytes& rgba, int size) {
    Bytes filtered;
    const std::size_t stride = static_cast<std::size_t>(size) * 4;
    for (std::size_t y = 0; y < static_cast<std::size_t>(size); ++y) {
        filtered.push_back(1);
        for (std::size_t i = 0; i < stride; ++i) {
            // The same channel of the pixel to the left, or 0 for the first pixel. Flat areas thus
            // turn into runs of zeros, which suit the distance 1 matches.
            const std::uint8_t left = i >= 4 ? rgba[y * stride + i - 4] : 0;
            // The difference wraps modulo 256: 4 after 250 is stored as 10, and the reader's
            // addition wraps back.
            filtered.push_back(static_cast<std::uint8_t>(rgba[y * stride + i] - left));
        }
    }
    Bytes zlib{0x78, 0x01};
    // The extra 1 counts the filter byte, so that one row back lines up with the same column.
    FixedDeflate(zlib).compress(filtered, stride + 1);
    // Adler-32 of the filtered bytes before compression, which closes the zlib stream.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : filtered) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put32BigEndian(zlib, (b << 16) | a);

    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    put32BigEndian(header, static_cast<std::uint32_t>(size));
    put32BigEndian(header, static_cast<std::uint32_t>(size));
    // Bit depth 8, colour type 6 (RGBA), then the standard compression and filter methods and no
    // interlacing.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", zlib);
    chunk(png, "IEND", {});
    return png;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icon OUTPUT.ico\n");
        return 2;
    }
    qr::QrSymbol symbol;
    if (!qr::encodeText(symbol, "tesmo")) return 1;

    std::vector<Bytes> images;
    for (int size : sizes) {
        const Bytes rgba = drawIcon(symbol, size);
        images.push_back(size >= 256 ? pngImage(rgba, size) : dibImage(rgba, size));
    }
    Bytes ico;
    put16(ico, 0);
    put16(ico, 1);
    put16(ico, static_cast<unsigned>(images.size()));
    // The first image follows the 6-byte header and one 16-byte entry per image: 6 + 16 * 8 = 134.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int size = sizes[i];
        // Width and height are single bytes, so 256 is written as 0. images was filled in the
        // order of sizes, which lets index i serve both.
        ico.push_back(static_cast<std::uint8_t>(size >= 256 ? 0 : size));
        ico.push_back(static_cast<std::uint8_t>(size >= 256 ? 0 : size));
        ico.push_back(0);
        ico.push_back(0);
        put16(ico, 1);
        put16(ico, 32);
        put32(ico, static_cast<std::uint32_t>(images[i].size()));
        put32(ico, offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    // Must keep the order of the entries, since their offsets were added up that way.
    for (const Bytes& image : images) ico.insert(ico.end(), image.begin(), image.end());

    std::FILE* file = std::fopen(argv[1], "wb");
    if (!file) return 1;
    const bool written = std::fwrite(ico.data(), 1, ico.size(), file) == ico.size();
    // The file is closed even after a short write, and a failed close counts as an error because
    // buffered bytes may only reach the disk then.
    return std::fclose(file) == 0 && written ? 0 : 1;
}
