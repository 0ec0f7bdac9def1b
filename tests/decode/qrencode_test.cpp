// Symbols from an independent producer, the qrencode command, in its numeric, alphanumeric and
// byte modes at all four levels, must decode to exactly its input.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "qr/decode/decode.h"
#include "tests/support/test_image.h"

namespace {

struct ProducerCase {
    const char* name;
    char level;
    std::string text;
    int minimumVersion;
};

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
        if (side == 0) side = static_cast<int>(line.size() / 2);
        if (static_cast<int>(line.size()) != 2 * side) return false;
        for (int c = 0; c < side; ++c) modules.push_back(line[static_cast<std::size_t>(2 * c)] == '#' ? 1 : 0);
    }
    return side >= 21 && modules.size() == static_cast<std::size_t>(side * side);
}

TEST(Qrencode, DecodesExactlyTheProducersInput) {
    const std::string dir = qrtest::scratchDirectory();
    int n = 0;
    for (const ProducerCase& c : producerCases()) {
        SCOPED_TRACE(testing::Message() << c.name << " level " << c.level);
        const std::string input = dir + "/qrencode_input_" + std::to_string(n++);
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

}  // namespace
