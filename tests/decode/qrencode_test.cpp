// Symbols from an independent producer, the qrencode command, in its numeric, alphanumeric and
// byte modes at all four levels, must decode to exactly its input.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/charset.h"
#include "qr/decode/decode.h"
#include "tests/support/test_image.h"

namespace {

// A minimumVersion of 0 leaves -v off the command, so no symbol size is asked for or checked. Any
// other value is passed on and then checked as a lower bound on the side.
struct ProducerCase {
    const char* name;
    char level;
    std::string text;
    int minimumVersion;
};

// Whole units are appended until the length is reached, then the excess is cut, so the last copy
// may be partial: the 9 characters of "TESMO-QR/" for length 120 make 14 copies, 126 characters,
// cut to 120. The unit must not be empty, or the loop would never end.
std::string repeat(const std::string& unit, std::size_t length) {
    std::string s;
    while (s.size() < length) s += unit;
    s.resize(length);
    return s;
}

std::vector<ProducerCase> producerCases() {
    std::vector<ProducerCase> cases;
    const char levels[] = {'L', 'M', 'Q', 'H'};
    for (char level : levels) {
        const std::string l(1, level);
        cases.push_back({"numeric", level, "0123456789", 0});
        cases.push_back({"numeric_long", level, repeat("31415926535897932384626433832795", 900), 0});
        cases.push_back({"alnum", level, "HELLO WORLD $%*+-./:", 0});
        cases.push_back({"alnum_v12", level, repeat("TESMO-QR/", 120), 12});
        // Accented and Chinese letters are spelled as their UTF-8 bytes, because the test compares
        // decoded bytes and the bytes must not depend on the source file's encoding.
        cases.push_back({"byte", level, "caf\xC3\xA9 \xE4\xBD\xA0\xE5\xA5\xBD tesmo", 0});
        cases.push_back({"byte_v30", level, repeat("https://example.org/a?b=c&d=", 300), 30});
        cases.push_back({"mixed", level, "Order 12345678901234567890 for ABCDEFGHIJ at https://x.y/z", 0});
    }
    return cases;
}

// qrencode's ASCII output: two characters per module, '#' dark, no margin with -m 0.
bool readAscii(const std::string& ascii, int& side, std::vector<std::uint8_t>& modules) {
    std::istringstream in(ascii);
    std::string line;
    modules.clear();
    side = 0;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        // The first non-empty line fixes the side, and later lines must agree with it. An odd
        // length fails as well: 43 characters give side 21, and 2 * 21 is not 43.
        if (side == 0) side = static_cast<int>(line.size() / 2);
        if (static_cast<int>(line.size()) != 2 * side) return false;
        for (int c = 0; c < side; ++c) modules.push_back(line[static_cast<std::size_t>(2 * c)] == '#' ? 1 : 0);
    }
    // 21 modules is the side of version 1, the smallest QR symbol. The size check demands as many
    // rows as columns, so truncated output is refused.
    return side >= 21 && modules.size() == static_cast<std::size_t>(side * side);
}

TEST(Qrencode, DecodesExactlyTheProducersInput) {
    const std::string dir = qrtest::scratchDirectory();
    int n = 0;
    for (const ProducerCase& c : producerCases()) {
        SCOPED_TRACE(testing::Message() << c.name << " level " << c.level);
        const std::string input = dir + "/qrencode_input_" + std::to_string(n++);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the command opens it. Going through a file also keeps characters such as
        // $ and * away from the shell.
        std::ofstream(input, std::ios::binary) << c.text;
        int status = 0;
        std::string command = std::string(QRENCODE) + " -t ASCII -m 0 -l " + c.level + " -r '" + input + "' -o -";
        if (c.minimumVersion) command += " -v " + std::to_string(c.minimumVersion);
        const std::string ascii = qrtest::runCommand(command, status);
        ASSERT_EQ(status, 0);
        int side = 0;
        std::vector<std::uint8_t> modules;
        ASSERT_TRUE(readAscii(ascii, side, modules));
        if (c.minimumVersion) {
            // A symbol of version v has 17 + 4v modules a side, so version 12 needs at least 65
            // and version 30 at least 137. It is a lower bound because qrencode picks a larger
            // version when the text does not fit.
            EXPECT_GE(side, 17 + 4 * c.minimumVersion);
        }
        for (int scale : {2, 5}) {
            const qrtest::Picture p = qrtest::renderModules(side, modules, scale, 4);
            std::string out;
            ASSERT_TRUE(qr::decodeGray({p.width, p.height, p.pixels}, out)) << "side " << side << " scale " << scale;
            EXPECT_EQ(out, c.text);
        }
    }
}

struct CharsetCase {
    const char* name;
    std::string command;  // writes the symbol, as qrencode's ASCII art or (ZXingWriter) raw grey pixels
    std::string text;     // UTF-8
    std::string charset;
};

// Builds a piece of shell pipeline and converts nothing itself. The text stands in single quotes,
// so it must contain none. printf '%s' adds no newline, which would otherwise become part of the
// symbol.
std::string fromUtf8(const std::string& text, const char* charset) {
    return "printf '%s' '" + text + "' | " ICONV " -f UTF-8 -t " + charset;
}

std::vector<CharsetCase> charsetCases() {
    const std::string q = std::string(QRENCODE) + " -t ASCII -m 0 -o - ";
    // The size must stay 240x240, since pictureOf recognises raw grey output only by its length of
    // 240 * 240 = 57600 bytes.
    const std::string zxing = std::string(ZXINGWRITER) + " -size 240x240 -margin 4 ";
    const std::string grey = " && " CONVERT " $OUT -depth 8 gray:-";
    // The expected charset is the name the decoder reports, which can differ from the one used for
    // writing: GB2312 bytes are reported as GB18030, its superset, and a symbol mixing two sets
    // gives both names joined by a comma.
    return {
        {"kanji_only", fromUtf8("こんにちは世界", "SHIFT_JIS") + " | " + q + "-k", "こんにちは世界", "Shift_JIS"},
        {"kanji_mixed", fromUtf8("[外側QRコード] ABC 123", "SHIFT_JIS") + " | " + q + "-k", "[外側QRコード] ABC 123", "UTF-8,Shift_JIS"},
        {"shift_jis_bytes", fromUtf8("Google モバイル", "SHIFT_JIS") + " | " + q + "-8", "Google モバイル", "Shift_JIS"},
        {"latin1_bytes", fromUtf8("Grüße aus Köln", "ISO-8859-1") + " | " + q + "-8", "Grüße aus Köln", "ISO-8859-1"},
        {"gb2312_bytes", fromUtf8("你好世界，扫码", "GB2312") + " | " + q + "-8", "你好世界，扫码", "GB18030"},
        {"utf8_bytes", "printf '%s' 'Grüße 你好' | " + q + "-8", "Grüße 你好", "UTF-8"},
        {"eci_cyrillic", zxing + "-encoding ISO-8859-5 QRCode 'Привет мир' $OUT" + grey, "Привет мир", "ISO-8859-5"},
        {"eci_shift_jis", zxing + "-encoding Shift_JIS QRCode '日本語テキスト' $OUT" + grey, "日本語テキスト", "Shift_JIS"},
        {"eci_utf8", zxing + "-encoding UTF-8 QRCode 'Grüße' $OUT" + grey, "Grüße", "UTF-8"},
    };
}

// Tries the ASCII form first and falls back to raw pixels, so one test can run both producers.
// Output that fits neither form gives an empty image.
qr::GrayImage pictureOf(const std::string& output) {
    int side = 0;
    std::vector<std::uint8_t> modules;
    if (readAscii(output, side, modules)) {
        const qrtest::Picture p = qrtest::renderModules(side, modules, 4, 4);
        return {p.width, p.height, p.pixels};
    }
    if (output.size() == 240u * 240u) return {240, 240, std::vector<std::uint8_t>(output.begin(), output.end())};
    return {};
}

// Codes from other producers, in the character sets real codes use, with and without ECI.
TEST(Qrencode, CharacterSetsReadToTheirText) {
    const std::string dir = qrtest::scratchDirectory();
    for (const CharsetCase& c : charsetCases()) {
        SCOPED_TRACE(c.name);
        int status = 0;
        // OUT is set as a separate shell statement, so that $OUT in the command that follows
        // expands to it. The qrencode cases ignore it.
        const std::string output = qrtest::runCommand("OUT='" + dir + "/" + c.name + ".png'; " + c.command, status);
        ASSERT_EQ(status, 0);
        qr::DecodeResult result;
        ASSERT_TRUE(qr::decodeSymbol(pictureOf(output), result, {platform::convertCharset, {}, {}}));
        EXPECT_EQ(result.text, c.text);
        EXPECT_EQ(result.charset, c.charset);
    }
}

// qrencode -S splits a text over a sequence: every part says where it belongs.
TEST(Qrencode, StructuredAppendPartsJoinToTheInput) {
    const std::string text = "Structured append splits one message over several symbols, version 1 each.";
    int status = 0;
    const std::string dir = qrtest::scratchDirectory();
    // With -S the output name is only a pattern: part.txt becomes part-01.txt, part-02.txt and so
    // on, which the loop below opens in turn.
    qrtest::runCommand(std::string(QRENCODE) + " -S -v 1 -l L -t ASCII -m 0 -o '" + dir + "/part.txt' '" + text + "'", status);
    ASSERT_EQ(status, 0);
    std::string joined;
    int count = 0, parity = -1;
    // The number of parts is not known beforehand, so the loop runs until a numbered file cannot
    // be opened.
    for (int i = 1;; ++i) {
        std::ifstream in(dir + "/part-" + (i < 10 ? "0" : "") + std::to_string(i) + ".txt");
        if (!in) break;
        std::stringstream ascii;
        ascii << in.rdbuf();
        SCOPED_TRACE(i);
        qr::DecodeResult result;
        ASSERT_TRUE(qr::decodeSymbol(pictureOf(ascii.str()), result));
        // File numbers start at 1 and append indices at 0, so part-01 must report index 0.
        EXPECT_EQ(result.appendIndex, i - 1);
        if (parity >= 0) {
            EXPECT_EQ(result.appendParity, parity);
        }
        parity = result.appendParity;
        count = result.appendCount;
        joined += result.text;
    }
    // Fails if the text was not split, and also if no part file was found, since count then is
    // still 0.
    EXPECT_GT(count, 1);
    EXPECT_EQ(joined, text);
    // Structured append parity is the XOR of all bytes of the whole message, the same in every
    // part. It starts 0x53 ('S') ^ 0x74 ('t') = 0x27.
    int expectedParity = 0;
    for (char ch : text) expectedParity ^= static_cast<std::uint8_t>(ch);
    EXPECT_EQ(parity, expectedParity);
}

}  // namespace
