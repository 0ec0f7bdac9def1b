// Model 1 symbols: the tables checked against each other, round trips through the tests' own
// Model 1 writer at every version and level, turned, mirrored and damaged, and public samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <filesystem>

#include "cli/image_input.h"
#include "qr/decode/decode.h"
#include "qr/decode/read/model1_reader.h"
#include "qr/symbol/mask.h"
#include "qr/symbol/model1.h"
#include "qr/symbol/reed_solomon.h"
#include "tests/decode/model1_writer.h"
#include "tests/decode/symbol_image.h"
#include "tests/support/test_image.h"

namespace {

namespace fs = std::filesystem;
using decodetest::BitWriter;
using decodetest::kPlatform;

constexpr int M = 0, L = 1, H = 2, Q = 3;
constexpr const char* kLevelNames = "MLHQ";

using Modules = std::vector<std::uint8_t>;

qr::GrayImage picture(const Modules& modules, int side, int scale = 4) {
    const qrtest::Picture p = qrtest::renderModules(side, modules, scale, 4);
    return {p.width, p.height, p.pixels};
}

// A quarter turn clockwise: the top row becomes the right column.
Modules turned(const Modules& m, int n) {
    Modules out(m.size());
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) out[static_cast<std::size_t>(c * n + (n - 1 - r))] = m[static_cast<std::size_t>(r * n + c)];
    return out;
}

Modules mirrored(const Modules& m, int n) {
    Modules out(m.size());
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) out[static_cast<std::size_t>(r * n + (n - 1 - c))] = m[static_cast<std::size_t>(r * n + c)];
    return out;
}

std::string printable(std::size_t length, unsigned seed) {
    std::string s = decodetest::filler(length, seed);
    for (char& ch : s) ch = static_cast<char>(' ' + static_cast<unsigned char>(ch) % 95);
    return s;
}

int byteCountWidth(int version) { return version <= 9 ? 8 : 16; }

// The codewords that correction changes when the modules are read in the reader's walk and
// split into its blocks; -1 when a block is beyond repair. The reader corrects so much that a
// wrong cell or block would still read: this count shows it.
int correctedCodewords(const Modules& modules, int version, int level, int mask) {
    const int n = 17 + 4 * version;
    const qr::Model1Blocks b = qr::model1Blocks(version, level);
    std::vector<std::uint8_t> codewords(static_cast<std::size_t>(b.totalCodewords), 0);
    const std::vector<qr::ModuleCell>& cells = qr::model1DataCells(version);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const qr::ModuleCell at = cells[i];
        const unsigned bit = (modules[static_cast<std::size_t>(at.row * n + at.column)] ^ (qr::maskCondition(mask, at.row, at.column) ? 1u : 0u)) & 1u;
        codewords[(i + 4) / 8] = static_cast<std::uint8_t>(codewords[(i + 4) / 8] | (bit << (7 - (i + 4) % 8)));
    }
    const std::size_t d = static_cast<std::size_t>(b.dataPerBlock), e = static_cast<std::size_t>(b.eccPerBlock);
    const std::size_t count = static_cast<std::size_t>(b.blockCount);
    int corrected = 0;
    for (std::size_t k = 0; k < count; ++k) {
        std::vector<std::uint8_t> block(codewords.begin() + static_cast<std::ptrdiff_t>(k * d), codewords.begin() + static_cast<std::ptrdiff_t>((k + 1) * d));
        const auto ecc = codewords.begin() + static_cast<std::ptrdiff_t>(count * d + k * e);
        block.insert(block.end(), ecc, ecc + static_cast<std::ptrdiff_t>(e));
        std::vector<std::uint8_t> fixed = block;
        if (!qr::correctBlock(fixed, b.eccPerBlock)) return -1;
        for (std::size_t i = 0; i < block.size(); ++i) corrected += block[i] != fixed[i] ? 1 : 0;
    }
    return corrected;
}

// ---- the tables ----

// Every version's walk visits each data module once and no function module, the codewords fill
// the data modules exactly (the first with four bits), and every level's blocks fit the total.
TEST(DecodeModel1Tables, BlocksAndWalkFillEverySymbol) {
    for (int v = 1; v <= qr::kModel1MaxVersion; ++v) {
        SCOPED_TRACE(v);
        const int n = 17 + 4 * v;
        Modules map(static_cast<std::size_t>(n * n), 0);
        ASSERT_TRUE(qr::markModel1FunctionModules(map, v));
        int extension = 0;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) extension += qr::isModel1Extension(n, r, c) ? 1 : 0;
        EXPECT_EQ(extension, 4 + 2 * 8 * (v / 2));  // the corner and floor(v / 2) patterns an edge

        Modules seen(map.size(), 0);
        for (const qr::ModuleCell& cell : qr::model1DataCells(v)) {
            const std::size_t i = static_cast<std::size_t>(cell.row * n + cell.column);
            EXPECT_EQ(map[i], 0) << cell.row << "," << cell.column;
            EXPECT_EQ(seen[i]++, 0) << cell.row << "," << cell.column;
        }
        for (std::size_t i = 0; i < map.size(); ++i) EXPECT_EQ(map[i] + seen[i], 1) << i / n << "," << i % n;

        const int total = qr::model1Blocks(v, M).totalCodewords;
        EXPECT_EQ(qr::model1DataCells(v).size(), static_cast<std::size_t>(8 * total - 4));
        int previousEcc = 0;
        for (int level : {L, M, Q, H}) {
            SCOPED_TRACE(kLevelNames[level]);
            const qr::Model1Blocks b = qr::model1Blocks(v, level);
            EXPECT_EQ(b.totalCodewords, total);
            const int leftover = total - b.blockCount * (b.dataPerBlock + b.eccPerBlock);
            EXPECT_GE(leftover, 0);
            EXPECT_LE(leftover, 4);
            EXPECT_GT(b.blockCount * b.eccPerBlock, previousEcc);  // each level corrects more
            previousEcc = b.blockCount * b.eccPerBlock;
        }
    }
    EXPECT_EQ(qr::model1Blocks(15, M).totalCodewords, 0);
    EXPECT_TRUE(qr::model1DataCells(0).empty());
}

TEST(DecodeModel1Tables, FormatCodesStayApartFromModel2) {
    int nearest = 15;
    for (unsigned one : qr::kModel1FormatCodes)
        for (unsigned two : qr::kFormatCodes) nearest = std::min(nearest, std::popcount(one ^ two));
    EXPECT_EQ(nearest, 5);
    for (int index = 0; index < 32; ++index) {
        SCOPED_TRACE(index);
        const unsigned code = qr::kModel1FormatCodes[static_cast<std::size_t>(index)];
        EXPECT_EQ(qr::decodeModel1FormatInfo(code), index);
        EXPECT_EQ(qr::decodeModel1FormatInfo(code ^ 0x4001u), index);
        EXPECT_EQ(qr::decodeModel1FormatInfo(code ^ 0x4101u), -1);
        EXPECT_EQ(qr::decodeModel1FormatInfo(qr::kFormatCodes[static_cast<std::size_t>(index)]), -1);
    }
}

// The largest symbol at level L holds what the scanner manuals give: 1167 digits, 707
// alphanumeric characters, 486 bytes, 299 Kanji.
TEST(DecodeModel1Tables, LargestSymbolHoldsTheManualsMaxima) {
    const int bits = decodetest::model1DataBits(14, L);
    const auto most = [&](int countBits, auto cost) {
        int n = 0;
        while (4 + countBits + cost(n + 1) <= bits) ++n;
        return n;
    };
    EXPECT_EQ(most(12, [](int n) { return 10 * (n / 3) + (n % 3 == 2 ? 7 : n % 3 == 1 ? 4 : 0); }), 1167);
    EXPECT_EQ(most(11, [](int n) { return 11 * (n / 2) + 6 * (n % 2); }), 707);
    EXPECT_EQ(most(16, [](int n) { return 8 * n; }), 486);
    EXPECT_EQ(most(10, [](int n) { return 13 * n; }), 299);

    // Both extremes read back.
    const std::string bytes = printable(486, 14);
    const Modules full = decodetest::model1ByteSymbol(bytes, 14, L, 3);
    ASSERT_FALSE(full.empty());
    qr::DecodeResult result;
    ASSERT_TRUE(qr::decodeSymbol(picture(full, 73), result, kPlatform));
    EXPECT_EQ(result.text, bytes);

    BitWriter w;
    w.put(0b0001, 4);
    w.put(1167, 12);
    std::string digits;
    for (int i = 0; i < 389; ++i) {
        const unsigned group = static_cast<unsigned>(i * 37 % 1000);
        w.put(group, 10);
        digits += std::to_string(1000 + group).substr(1);
    }
    const Modules numeric = decodetest::model1Symbol(w, 14, L, 5);
    ASSERT_FALSE(numeric.empty());
    ASSERT_TRUE(qr::decodeSymbol(picture(numeric, 73), result, kPlatform));
    EXPECT_EQ(result.text, digits);
}

// ---- whole symbols ----

// Every version and level, filled with text to the last byte, all eight masks among them.
TEST(DecodeModel1, EveryVersionAndLevelReadsBack) {
    for (int v = 1; v <= qr::kModel1MaxVersion; ++v)
        for (int level : {L, M, Q, H}) {
            const int mask = (4 * v + level) % 8;
            SCOPED_TRACE(std::to_string(v) + kLevelNames[level] + " mask " + std::to_string(mask));
            const std::size_t length = static_cast<std::size_t>((decodetest::model1DataBits(v, level) - 4 - byteCountWidth(v)) / 8);
            const std::string text = printable(length, static_cast<unsigned>(v * 4 + level));
            const int n = 17 + 4 * v;
            const Modules modules = decodetest::model1ByteSymbol(text, v, level, mask);
            ASSERT_EQ(modules.size(), static_cast<std::size_t>(n * n));
            EXPECT_EQ(correctedCodewords(modules, v, level, mask), 0);
            const qr::GrayImage image = picture(modules, n);

            qr::DecodeResult result;
            ASSERT_TRUE(qr::decodeSymbol(image, result, kPlatform));
            EXPECT_EQ(result.text, text);
            EXPECT_EQ(result.model, 1);
            EXPECT_EQ(result.version, v);
            EXPECT_EQ(result.level, level);
            EXPECT_EQ(result.mask, mask);
            EXPECT_EQ(result.symbologyId, "]Q0");
            EXPECT_FALSE(result.mirrored);

            const std::vector<qr::DecodeResult> all = qr::decodeAllSymbols(image, kPlatform);
            ASSERT_EQ(all.size(), 1u);
            EXPECT_EQ(all[0].text, text);
            EXPECT_EQ(all[0].model, 1);
        }
}

TEST(DecodeModel1, TurnedAndMirroredSymbolsRead) {
    const std::string text = "Model 1, any way up";
    for (int v : {2, 9}) {
        const int n = 17 + 4 * v;
        Modules modules = decodetest::model1ByteSymbol(text, v, Q, 6);
        ASSERT_FALSE(modules.empty());
        for (int quarter = 0; quarter < 4; ++quarter, modules = turned(modules, n))
            for (bool mirror : {false, true}) {
                SCOPED_TRACE(std::to_string(v) + ": " + std::to_string(90 * quarter) + (mirror ? " mirrored" : ""));
                qr::DecodeResult result;
                ASSERT_TRUE(qr::decodeSymbol(picture(mirror ? mirrored(modules, n) : modules, n), result, kPlatform));
                EXPECT_EQ(result.text, text);
                EXPECT_EQ(result.model, 1);
                EXPECT_EQ(result.mirrored, mirror);
            }
    }
}

// Reed-Solomon repairs what it can; beyond that the symbol gives no text, never a wrong one.
TEST(DecodeModel1, DamageIsCorrectedOrRefused) {
    const int v = 7, n = 45;  // H: three blocks of 24 + 46, each repairs 23 codewords
    const std::string text = printable(60, 7);
    const Modules clean = decodetest::model1ByteSymbol(text, v, H, 2);
    ASSERT_FALSE(clean.empty());
    const std::vector<qr::ModuleCell>& cells = qr::model1DataCells(v);
    const auto flipped = [&](std::size_t first, std::size_t count, std::size_t step) {
        Modules m = clean;
        for (std::size_t k = 0; k < count; ++k) {
            const qr::ModuleCell at = cells[first + k * step];
            m[static_cast<std::size_t>(at.row * n + at.column)] ^= 1;
        }
        return m;
    };
    qr::DecodeResult result;
    // 40 modules in 40 codewords over the whole symbol: about 13 a block.
    ASSERT_TRUE(qr::decodeSymbol(picture(flipped(0, 40, 37), n), result, kPlatform));
    EXPECT_EQ(result.text, text);
    // All 24 data codewords of the first block wrong, one more than its error correction repairs.
    result.text = "before";
    EXPECT_FALSE(qr::decodeSymbol(picture(flipped(0, 24, 8), n), result, kPlatform));
    EXPECT_EQ(result.text, "before");
}

TEST(DecodeModel1, EmptySymbolReadsAsEmptyText) {
    const Modules modules = decodetest::model1Symbol(BitWriter{}, 1, M, 0);
    ASSERT_FALSE(modules.empty());
    qr::DecodeResult result;
    result.text = "before";
    ASSERT_TRUE(qr::decodeSymbol(picture(modules, 21), result, kPlatform));
    EXPECT_EQ(result.text, "");
    EXPECT_EQ(result.model, 1);
}

// ---- public samples ----

// A quarter turn clockwise of an image.
qr::GrayImage turnedImage(const qr::GrayImage& g) {
    qr::GrayImage out{g.height, g.width, std::vector<std::uint8_t>(g.pixels.size())};
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            out.pixels[static_cast<std::size_t>(x * out.width + (g.height - 1 - y))] = g.pixels[static_cast<std::size_t>(y * g.width + x)];
    return out;
}

qr::GrayImage mirroredImage(qr::GrayImage g) {
    for (int y = 0; y < g.height; ++y) {
        const auto row = g.pixels.begin() + static_cast<std::ptrdiff_t>(y) * g.width;
        std::reverse(row, row + g.width);
    }
    return g;
}

// Model 1 symbols published with zxing-cpp's tests, each beside the text it holds; read in place.
TEST(DecodeModel1, PublicSamplesRead) {
    const fs::path folder = fs::u8path(ZXING_SAMPLES);
    if (!fs::is_directory(folder)) GTEST_SKIP() << "no sample folder " << folder.string();
    const struct {
        const char* image;
        int version;
        int level;
        int corrected;
    } samples[] = {{"qrcode-2/qr-model-1", 2, M, 0}, {"qrcode-2/#940", 5, H, 4}};  // #940: one wrong module in each of four codewords
    for (const auto& s : samples) {
        SCOPED_TRACE(s.image);
        const std::string expected = qrtest::fileBytes((folder / (std::string(s.image) + ".txt")).string());
        ASSERT_FALSE(expected.empty());
        cli::BgrxImage image;
        std::string error;
        ASSERT_TRUE(cli::loadImage(qrtest::fileBytes((folder / (std::string(s.image) + ".png")).string()), image, error)) << error;
        const qr::GrayImage gray = qr::grayFromBgrx(image.pixels.data(), image.width, image.height);
        qr::DecodeResult result;
        ASSERT_TRUE(qr::decodeSymbol(gray, result, kPlatform));
        EXPECT_EQ(result.text, expected);
        EXPECT_EQ(result.model, 1);
        EXPECT_EQ(result.version, s.version);
        EXPECT_EQ(result.level, s.level);
        EXPECT_EQ(result.symbologyId, "]Q0");
        const std::vector<qr::DecodeResult> all = qr::decodeAllSymbols(gray, kPlatform);
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].text, expected);

        // The samples are drawn a whole number of pixels a module, the dark pixels spanning the
        // symbol exactly. Their modules, taken at the module centres, must be code words in the
        // reader's walk and blocks, but for the errors of the symbol as published.
        int left = gray.width, top = gray.height, right = -1, bottom = -1;
        for (int y = 0; y < gray.height; ++y)
            for (int x = 0; x < gray.width; ++x)
                if (gray.pixels[static_cast<std::size_t>(y * gray.width + x)] < 128)
                    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        const int n = 17 + 4 * s.version;
        const int scale = (right - left + 1) / n;
        ASSERT_GE(scale, 1);
        ASSERT_EQ(right - left + 1, n * scale);
        ASSERT_EQ(bottom - top + 1, n * scale);
        Modules modules(static_cast<std::size_t>(n * n));
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                modules[static_cast<std::size_t>(r * n + c)] =
                    gray.pixels[static_cast<std::size_t>((top + r * scale + scale / 2) * gray.width + left + c * scale + scale / 2)] < 128;
        EXPECT_EQ(correctedCodewords(modules, s.version, s.level, result.mask), s.corrected);

        qr::GrayImage view = gray;
        for (int quarter = 0; quarter < 4; ++quarter, view = turnedImage(view))
            for (bool mirror : {false, true}) {
                SCOPED_TRACE(std::to_string(90 * quarter) + (mirror ? " mirrored" : ""));
                qr::DecodeResult seen;
                ASSERT_TRUE(qr::decodeSymbol(mirror ? mirroredImage(view) : view, seen, kPlatform));
                EXPECT_EQ(seen.text, expected);
                EXPECT_EQ(seen.mirrored, mirror);
            }
    }
}

}  // namespace
