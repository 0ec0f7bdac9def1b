// Time, not memory safety: a few bytes drive a tile and texture generator (tests/support/screens.h)
// to images of up to 2.1 megapixels, and decodeAllSymbols (what the app and the command line
// call) must finish each within the fuzzer's timeout
// (-timeout=1), built at -O2 without sanitizers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "qr/decode/decode.h"
#include "tests/support/screens.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const qr::GrayImage gray = qrtest::texture(data, size, 2'100'000);
    for (const qr::DecodeResult& result : qr::decodeAllSymbols(gray))
        if (result.bytes.empty() != result.segments.empty()) std::abort();  // an empty symbol has neither
    return 0;
}
