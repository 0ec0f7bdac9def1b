// Whole images through decodeGray: rendered, turned, embedded and damaged symbols, and images
// without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "qr/decode/decode.h"
#include "tests/decode/symbols.h"
#include "tests/support/test_image.h"

namespace {

// Feeds generated QR symbols to decodeGray as whole grey images and checks that the exact text
// comes back. A text becomes a symbol, its modules are rendered to a picture, and that picture may
// be turned first and then pasted into a cluttered background. Images that must be refused follow,
// and there the output string has to keep its former content. The last test checks the BGRX to
// grey conversion by itself.
qr::GrayImage toGray(const qrtest::Picture& p) { return {p.width, p.height, p.pixels}; }

// Quarter turns clockwise.
qr::GrayImage rotate(const qr::GrayImage& in, int quarterTurns) {
    qr::GrayImage out = in;
    for (int t = 0; t < quarterTurns; ++t) {
        // Width and height swap on each turn, and pixel (x, y) moves to row x, column height - 1 -
        // y. In an image 3 wide and 2 high the top left pixel lands at row 0, column 1, the new
        // top right corner.
        qr::GrayImage next{out.height, out.width, std::vector<std::uint8_t>(out.pixels.size())};
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                next.pixels[static_cast<std::size_t>(x * next.width + (out.height - 1 - y))] = out.pixels[static_cast<std::size_t>(y * out.width + x)];
        out = std::move(next);
    }
    return out;
}

// Pastes the picture at (left, top) into a background with a mild gradient and some clutter.
qr::GrayImage embed(const qr::GrayImage& in, int width, int height, int left, int top) {
    qr::GrayImage out{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height))};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The gradient stays within 180 to 239, and the clutter below puts blocks of value 40,
            // 7 by 11 pixels, on it.
            int g = 180 + (x + y) % 60;
            if ((x / 7 + y / 11) % 9 == 0) g = 40;
            out.pixels[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>(g);
        }
    // Nothing is clipped here, so the caller must choose a size that holds the whole picture at
    // its offset.
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            out.pixels[static_cast<std::size_t>((y + top) * width + x + left)] = in.pixels[static_cast<std::size_t>(y * in.width + x)];
    return out;
}

struct ImageCase {
    int version;
    int scale;
    int quiet;
    int turns;
    bool embedded;
};

TEST(DecodeGray, ReadsRenderedSymbols) {
    std::vector<ImageCase> cases;
    const int versions[] = {1, 2, 4, 7, 10, 15};
    for (int scale = 1; scale <= 8; ++scale)
        for (int turns = 0; turns < 4; ++turns)
            cases.push_back({versions[(scale + turns) % 6], scale, 1 + (scale + turns) % 4, turns, (scale + turns) % 2 == 1});
    for (int quiet = 1; quiet <= 4; ++quiet) cases.push_back({25, 3, quiet, quiet % 4, quiet > 2});
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " scale " << c.scale << " quiet " << c.quiet << " turns " << c.turns
                                        << (c.embedded ? " embedded" : ""));
        const std::string text = decodetest::filler(static_cast<std::size_t>(qr::byteCapacity(c.version, 0)), static_cast<unsigned>(c.scale));
        const qr::QrSymbol symbol = decodetest::makeSymbol(text, c.version, 0);
        qr::GrayImage image = rotate(toGray(qrtest::renderModules(symbol.side, symbol.modules, c.scale, c.quiet)), c.turns);
        // The margins differ on all four sides: at scale 3 they are 40 left, 37 right, 29 above
        // and 24 below.
        if (c.embedded) image = embed(image, image.width + 2 * 37 + c.scale, image.height + 53, 37 + c.scale, 29);
        std::string out;
        EXPECT_TRUE(qr::decodeGray(image, out));
        EXPECT_EQ(out, text);
    }
}

TEST(DecodeGray, SurvivesDamagedModules) {
    const std::string text = "damaged but readable: " + decodetest::filler(60, 3);
    qr::QrSymbol symbol = decodetest::makeSymbol(text, 6, 0);
    const int n = symbol.side;
    // Flipping all 16 modules of this 4 by 4 patch makes each one wrong; painting it one colour
    // would leave some right. The patch lies clear of the finder and timing patterns.
    for (int r = 16; r < 20; ++r)
        for (int c = 12; c < 16; ++c) symbol.modules[static_cast<std::size_t>(r * n + c)] ^= 1;
    std::string out;
    ASSERT_TRUE(qr::decodeGray(toGray(qrtest::renderModules(n, symbol.modules, 4, 4)), out));
    EXPECT_EQ(out, text);
}

TEST(DecodeGray, RefusesImagesWithoutASymbol) {
    const qr::QrSymbol symbol = decodetest::makeSymbol("mirror", 2, 0);
    qr::GrayImage fine = toGray(qrtest::renderModules(symbol.side, symbol.modules, 4, 4));
    // The smallest QR symbol is 21 modules wide, so a side of 20 pixels can't hold one. In
    // pixels_missing the height claims one row more than the buffer has.
    struct Case {
        const char* name;
        qr::GrayImage image;
    } cases[] = {
        {"20x500", {20, 500, std::vector<std::uint8_t>(20 * 500, 0)}},
        {"500x20", {500, 20, std::vector<std::uint8_t>(500 * 20, 255)}},
        {"white", {64, 64, std::vector<std::uint8_t>(64 * 64, 255)}},
        {"black", {64, 64, std::vector<std::uint8_t>(64 * 64, 0)}},
        {"grey", {300, 200, std::vector<std::uint8_t>(300 * 200, 128)}},
        {"pixels_missing", {fine.width, fine.height + 1, fine.pixels}},
        {"negative", {-5, 40, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "previous";
        EXPECT_FALSE(qr::decodeGray(c.image, out));
        EXPECT_EQ(out, "previous");
    }
}

TEST(GrayFromBgrx, WeightsChannels) {
    // The bytes run blue, green, red, unused. Pure red gives 77 * 255 >> 8 = 76, and white reaches
    // 255 because the weights sum to 256. The fourth byte varies to show that it has no effect.
    const std::uint8_t pixels[] = {0, 0, 255, 9, 0, 255, 0, 9, 255, 0, 0, 9, 255, 255, 255, 0, 0, 0, 0, 255, 10, 20, 30, 40};
    const qr::GrayImage gray = qr::grayFromBgrx(pixels, 3, 2);
    ASSERT_EQ(gray.width, 3);
    ASSERT_EQ(gray.height, 2);
    EXPECT_EQ(gray.pixels, (std::vector<std::uint8_t>{76, 149, 28, 255, 0, (77 * 30 + 150 * 20 + 29 * 10) >> 8}));
    EXPECT_TRUE(qr::grayFromBgrx(pixels, 0, 2).pixels.empty());
    EXPECT_TRUE(qr::grayFromBgrx(nullptr, 3, 2).pixels.empty());
}

}  // namespace
