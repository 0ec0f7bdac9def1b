// Symbols from encodeText and encodeSegments must be read back exactly by independent
// readers, and the optimised ones must be no larger than the peers' encoders make.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>

#include "qr/encode/encode.h"
#include "qr/encode/segments.h"
#include "tests/support/test_image.h"

namespace {

// The name serves as the test's name and as the picture's file name, so it must be unique within
// its suite and keep to letters, digits and underscores.
struct ReaderCase {
    std::string name;
    std::string text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReaderCase. It keeps up to 2953 bytes of text, some of it binary, out of the test output.
void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name << " (" << c.text.size() << " bytes)"; }

// Appends whole units, then cuts back to the exact length. An empty unit would never end the loop.
std::string repeated(const std::string& unit, std::size_t bytes) {
    std::string s;
    while (s.size() < bytes) s += unit;
    s.resize(bytes);
    return s;
}

std::vector<ReaderCase> readerCases() {
    std::vector<ReaderCase> cases;
    // Lengths that fill each version 1..40 at M exactly, then the L range.
    const int capacityM[] = {14,  26,  42,  62,  84,  106, 122, 152, 180, 213, 251, 287, 331, 362,
                             412, 450, 504, 560, 624, 666, 711, 779, 857, 911, 997, 1059, 1125,
                             1190, 1264, 1370, 1452, 1538, 1628, 1722, 1809, 1911, 1989, 2099, 2213, 2331};
    // Each text leaves no room for another byte. Version 1 at M has 16 data codewords, 128 bits;
    // 12 go to mode and count, and the remaining 116 hold 14 whole bytes.
    for (int v = 1; v <= 40; ++v)
        cases.push_back({"M_v" + std::to_string(v), repeated("https://example.com/q?v=" + std::to_string(v) + "&", static_cast<std::size_t>(capacityM[v - 1]))});
    // One byte more than version 40 holds at M, so the encoder has to fall back to L.
    cases.push_back({"L_2332", repeated("Lorem ipsum dolor sit amet. ", 2332)});
    cases.push_back({"L_2600", repeated("0123456789abcdef", 2600)});
    cases.push_back({"L_2953", repeated("The quick brown fox. ", 2953)});
    // UTF-8 beyond ASCII carries the UTF-8 ECI; the readers must still give back the bytes.
    cases.push_back({"utf8", "\xE4\xBD\xA0\xE5\xA5\xBD, dunia! \xF0\x9F\x98\x80 \xE2\x9A\xA0\xEF\xB8\x8F caf\xC3\xA9"});
    // The literal is split before the "e" because a hex escape takes every hex digit that follows
    // it.
    cases.push_back({"utf8_german_chinese", "Gr\xC3\xBC\xC3\x9F" "e \xE4\xBD\xA0\xE5\xA5\xBD"});
    cases.push_back({"utf8_emoji", "\xF0\x9F\x98\x80\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD \xE2\x9D\xA4\xEF\xB8\x8F"});
    cases.push_back({"utf8_cyrillic", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80!"});
    // The UTF-8 header costs 12 bits, so one byte less fits than without it: 12 + 4 + 16 + 8 *
    // 2952 = 23648 bits, exactly the 2956 data codewords of version 40 at L.
    cases.push_back({"utf8_v40_L", repeated("\xD0\x96", 2952)});
    // These bytes are not valid UTF-8, so the symbol carries no header and the readers must return
    // them unconverted.
    cases.push_back({"latin1_binary", "Gr\xFC\xDF" "e"});
    cases.push_back({"empty_ish", "a"});
    // Built byte by byte because the text starts with a zero byte, which would end a string made
    // from a literal.
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    cases.push_back({"all_bytes", all});
    // The fixed seed repeats the same cases from run to run, so a failing name can be run again.
    std::mt19937 rng(20261220);
    for (int i = 0; i < 6; ++i) {
        std::string random(std::uniform_int_distribution<int>(0, 2953)(rng), '\0');
        for (char& ch : random) ch = static_cast<char>(rng() & 0xFF);
        cases.push_back({"random_" + std::to_string(i), random});
    }
    return cases;
}

class IndependentReaders : public testing::TestWithParam<ReaderCase> {};

// Shared by both reader suites. It must return void for ASSERT_TRUE to compile, and that assertion
// leaves only this function; both callers make it their last step, so nothing runs on without a
// picture.
void expectReadersGive(const qr::QrSymbol& symbol, const std::string& name, const std::string& text) {
    const std::string path = qrtest::scratchDirectory() + "/" + name + ".pgm";
    ASSERT_TRUE(qrtest::writePgm(path, qrtest::renderModules(symbol.side, symbol.modules, 4, 4)));

    int status = 0;
    // --raw drops the symbology prefix zbarimg normally prints, and the binary setting stops it
    // from converting the character set; either would break the byte-for-byte comparison.
    const std::string zbar = qrtest::runCommand(std::string(ZBARIMG) + " -q --raw -Sbinary '" + path + "'", status);
    EXPECT_EQ(status, 0) << "zbarimg found no symbol";
    // With -Sbinary zbarimg adds no newline, so a text's own last newline stays.
    EXPECT_EQ(zbar, text) << "zbarimg";

    // -bytes prints the content alone, without the reader's usual report about the symbol. The
    // status variable is reused, so it must be checked before the next command.
    const std::string zxing = qrtest::runCommand(std::string(ZXINGREADER) + " -format QRCode -bytes '" + path + "'", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(zxing, text) << "ZXingReader";
}

TEST_P(IndependentReaders, ReadExactlyTheInputBytes) {
    const ReaderCase& c = GetParam();
    qr::QrSymbol symbol;
    ASSERT_TRUE(qr::encodeText(symbol, c.text));
    expectReadersGive(symbol, c.name, c.text);
}

INSTANTIATE_TEST_SUITE_P(Symbols, IndependentReaders, testing::ValuesIn(readerCases()),
                         [](const testing::TestParamInfo<ReaderCase>& info) { return info.param.name; });

// ---- optimised segments ----

struct SegmentCase {
    std::string name;
    std::string text;
    qr::EncodeOptions options;
};

void PrintTo(const SegmentCase& c, std::ostream* os) { *os << c.name << " (" << c.text.size() << " bytes)"; }

std::vector<SegmentCase> segmentCases() {
    std::string binary;
    std::mt19937 rng(77);
    // Keeps the low byte of each draw, giving 300 bytes that rarely favour any mode but byte.
    for (int i = 0; i < 300; ++i) binary.push_back(static_cast<char>(rng() & 0xFF));
    // Shift_JIS: Kanji of both ranges, hiragana, a half-width katakana, ASCII and digits.
    const std::string shiftJis = "\x93\xFA\x96\x7B\x8C\xEA\x82\xC5\x82\xB7 \xE0\x40\xEA\xA4 \xB1 Tokyo 03-1234-5678";
    const struct {
        const char* name;
        std::string text;
        bool kanji;
    } kinds[] = {
        {"digits", "31415926535897932384626433832795028841971693993751", false},
        {"upper_url", "HTTPS://EXAMPLE.COM/ABCDEFGHIJ/0123456789", false},
        {"mixed", "Order 12345678901234567890 shipped to ABC-123, see https://example.com/t?id=004200", false},
        {"lower", "the quick brown fox jumps over the lazy dog", false},
        {"binary", binary, false},
        {"utf8", "Gr\xC3\xBC\xC3\x9F" "e \xE4\xBD\xA0\xE5\xA5\xBD 2026-12-21 \xD0\x9C\xD0\xB8\xD1\x80 00123456789", false},
        {"kanji", shiftJis, true},
    };
    // Indexed by the numeric level, so the order must follow the encoder's numbering and not the
    // strength of the levels.
    const char* levelNames[] = {"M", "L", "H", "Q"};
    std::vector<SegmentCase> cases;
    for (const auto& kind : kinds)
        for (int level = 0; level < 4; ++level) {
            qr::EncodeOptions options;
            options.level = level;
            options.kanji = kind.kanji;
            cases.push_back({std::string(kind.name) + "_" + levelNames[level], kind.text, options});
        }
    // The largest of each kind, the count widths of the larger versions, forced and suppressed ECI.
    cases.push_back({"digits_7089", std::string(7089, '9'), {}});
    std::string upper;
    while (upper.size() < 4296) upper += "HTTPS://EXAMPLE.COM/";
    upper.resize(4296);
    cases.push_back({"upper_4296", upper, {}});
    std::string kanjiMany;
    while (kanjiMany.size() < 2 * 1817) kanjiMany += "\x88\x9F\x88\xA0\x88\xA1";
    // An even length, so the cut never splits a double-byte character. With 12 count bits, 1817
    // characters take 4 + 12 + 13 * 1817 = 23637 bits; one more would pass 23648.
    kanjiMany.resize(2 * 1817);
    cases.push_back({"kanji_1817", kanjiMany, {-1, 1, true}});
    std::string mixedLong;
    // The growing numbers vary the digit runs between lower-case and upper-case text, from "item 0
    // CODE-0; " to "item 7919 CODE-1; " and on, so the best cuts differ along the text.
    for (int i = 0; mixedLong.size() < 1500; ++i) mixedLong += "item " + std::to_string(i * 7919) + " CODE-" + std::to_string(i) + "; ";
    // The minimum version forces the widest count fields whatever the text's length; the next case
    // does the same for the middle range.
    cases.push_back({"mixed_v27_range", mixedLong, {-1, 27}});
    cases.push_back({"mixed_v10_range", mixedLong.substr(0, 400), {-1, 10}});
    cases.push_back({"forced_eci_ascii", "HELLO 12345678901234", {-1, 1, false, false, qr::EciChoice::Utf8}});
    cases.push_back({"no_eci_utf8", "caf\xC3\xA9 0123456789", {-1, 1, false, false, qr::EciChoice::None}});
    return cases;
}

class OptimisedReaders : public testing::TestWithParam<SegmentCase> {};

TEST_P(OptimisedReaders, ReadExactlyTheInputBytes) {
    const SegmentCase& c = GetParam();
    qr::QrSymbol symbol;
    ASSERT_TRUE(qr::encodeSegments(symbol, c.text, c.options));
    // The prefix keeps these pictures apart from those of the other suite.
    expectReadersGive(symbol, "segments_" + c.name, c.text);
}

INSTANTIATE_TEST_SUITE_P(Symbols, OptimisedReaders, testing::ValuesIn(segmentCases()),
                         [](const testing::TestParamInfo<SegmentCase>& info) { return info.param.name; });

// Reads the width from the PNG header: 8 bytes of signature, 4 of chunk length and 4 of chunk type
// come first, so it lies big-endian in bytes 16 to 19. A missing or short file gives -1, which
// fails the caller's comparison.
int pngWidth(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    return in ? header[16] << 24 | header[17] << 16 | header[18] << 8 | header[19] : -1;
}

TEST(PeerEncoders, OptimisedSymbolsAreNoLarger) {
    const std::string payloads[] = {
        "HTTPS://EXAMPLE.COM/ABCDEFGHI/0123456789",  // 40 characters
        "12345678901234567890123456789012345",       // 35 digits
        "TEL:+15550100123",
        "HTTPS://EXAMPLE.COM/PRODUCT/0123456789012345678901234567890123456789",
        "https://example.com/order/20261221000123456789?ref=QR",
        "Invoice 2026-0042: total 1234567.89 EUR, IBAN DE89370400440532013000",
    };
    const std::string dir = qrtest::scratchDirectory();
    for (const std::string& payload : payloads) {
        SCOPED_TRACE(payload);
        qr::EncodeOptions levelM;
        // Names M outright, so all three encoders work at one level and the sizes can be compared.
        levelM.level = 0;
        qr::QrSymbol symbol;
        ASSERT_TRUE(qr::encodeSegments(symbol, payload, levelM));

        int status = 0;
        const std::string input = dir + "/peer_input.txt";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before qrencode reads it. No newline is added, since it would be encoded too.
        std::ofstream(input, std::ios::binary) << payload;
        const std::string ascii = qrtest::runCommand(std::string(QRENCODE) + " -l M -m 0 -t ASCII -r '" + input + "'", status);
        ASSERT_EQ(status, 0);
        // Without a margin, qrencode prints one line per row of modules, so the line count is the
        // side.
        const int qrencodeSide = static_cast<int>(std::count(ascii.begin(), ascii.end(), '\n'));
        EXPECT_LE(symbol.side, qrencodeSide) << "qrencode";

        // The smallest picture the writer makes has one pixel a module; -ecc 4 is level M.
        const std::string png = dir + "/peer_zxing.png";
        qrtest::runCommand(std::string(ZXINGWRITER) + " -size 1x1 -margin 0 -ecc 4 QRCode '" + payload + "' '" + png + "'", status);
        // The picture's path is the same for every payload, so a failed run must stop here and not
        // measure the previous picture.
        ASSERT_EQ(status, 0);
        EXPECT_LE(symbol.side, pngWidth(png)) << "ZXingWriter";
    }
}

}  // namespace
