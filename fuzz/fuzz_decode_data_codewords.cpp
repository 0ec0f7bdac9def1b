// Any version, level and codeword sequence, in range or not: decodeDataCodewords ends with
// a result (no exception, no out-of-bounds read), and a false result leaves the text alone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "qr/decode/read/data_codewords.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int version = 0, level = 0;
    std::vector<std::uint8_t> codewords;
    if (!fuzzinput::parseCodewords(data, size, version, level, codewords)) return -1;

    fuzzinput::checkTextContract([&](std::string& text) { return qr::decodeDataCodewords(codewords, version, level, text); });
    return 0;
}
