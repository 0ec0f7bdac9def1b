/*
 * Encodes a text as one byte segment, settling the ECI question first because the header takes
 * room and can push the text into a larger version; symbol is modified only after all codewords
 * exist.
 */
#include "qr/encode/data_codewords.h"
#include "qr/encode/encode.h"
#include "qr/encode/interleave.h"
#include "qr/encode/layout.h"
#include "qr/encode/mask.h"

namespace qr {

bool encodeText(QrSymbol& symbol, const std::string& text) {
    const bool eci = needsUtf8Eci(text);
    int version = 0, level = 0;
    if (!chooseVersion(text.size(), version, level, eci)) return false;
    const std::vector<std::uint8_t> codewords =
        addErrorCorrection(buildDataCodewords(text, version, level, eci), version, level);
    layOutSymbol(symbol, version);
    placeCodewords(symbol, codewords);
    chooseAndApplyMask(symbol, version, level);
    return true;
}

}  // namespace qr
