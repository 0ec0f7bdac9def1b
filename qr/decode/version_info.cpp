/*
 * A linear search is enough: the codes differ in at least 8 bits, so two can't match one word.
 */
#include "qr/decode/version_info.h"

#include <bit>
#include <cstddef>

#include "qr/encode/symbol_constants.h"

namespace qr {

int decodeVersionInfo(unsigned word) {
    for (int v = 7; v <= 40; ++v)
        if (std::popcount((word ^ kVersionCodes[static_cast<std::size_t>(v)]) & 0x3FFFFu) <= 3) return v;
    return 0;
}

}  // namespace qr
