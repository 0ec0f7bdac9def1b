// Time, not memory safety: a few bytes drive a tile and texture generator (tests/support/screens.h)
// to images of up to 2.1 megapixels, and decodeGray must finish each within the fuzzer's timeout
// (-timeout=1), built at -O2 without sanitizers. A false result leaves the caller's text alone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_input.h"
#include "qr/decode/decode.h"
#include "tests/support/screens.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const qr::GrayImage gray = qrtest::texture(data, size, 2'100'000);
    fuzzinput::checkTextContract([&](std::string& text) { return qr::decodeGray(gray, text); });
    return 0;
}
