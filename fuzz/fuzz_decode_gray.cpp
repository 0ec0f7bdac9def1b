// Any image up to 4096 pixels a side (262,144 pixels in all): decodeGray ends with a result, and a false result
// leaves the caller's text alone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_input.h"
#include "qr/decode/decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzinput::Image image;
    if (!fuzzinput::parseImage(data, size, image)) return -1;  // not worth keeping in the corpus
    qr::GrayImage gray{image.width, image.height, std::move(image.pixels)};

    fuzzinput::checkTextContract([&](std::string& text) { return qr::decodeGray(gray, text); });
    return 0;
}
