#pragma once
// Symbols drawn as grey images for decodeSymbol, and the platform's character sets
// (iconv natively, MultiByteToWideChar under Wine) for the text they hold.
#include <utility>
#include <vector>

#include "platform/charset.h"
#include "qr/decode/decode.h"
#include "qr/encode/encode.h"
#include "tests/support/test_image.h"

namespace decodetest {

inline const qr::TextOptions kPlatform{platform::convertCharset, {}, {}};

// Four pixels a module and a quiet zone of four modules; mirror swaps left and right.
inline qr::GrayImage render(const qr::QrSymbol& symbol, bool mirror = false) {
    std::vector<std::uint8_t> modules = symbol.modules;
    const int n = symbol.side;
    if (mirror)
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n / 2; ++c)
                std::swap(modules[static_cast<std::size_t>(r * n + c)], modules[static_cast<std::size_t>(r * n + n - 1 - c)]);
    const qrtest::Picture p = qrtest::renderModules(n, modules, 4, 4);
    return {p.width, p.height, p.pixels};
}

}  // namespace decodetest
