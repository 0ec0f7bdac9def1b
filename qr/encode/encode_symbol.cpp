// The encoder's one pipeline: segments planned with their version, bits, error correction,
// layout and mask.
#include "qr/encode/encode.h"
#include "qr/encode/error_correction.h"
#include "qr/encode/layout.h"
#include "qr/encode/mask.h"
#include "qr/encode/segments.h"

namespace qr {

// The order matters: layOutSymbol clears all modules, so the codewords must go in after it, and
// the mask is scored with them in place. The codewords are built first, so a length error thrown
// there leaves symbol unchanged.
void finishSymbol(QrSymbol& symbol, const BitStream& bits, int version, int level) {
    const std::vector<std::uint8_t> codewords =
        addErrorCorrection(finishDataCodewords(bits, version, level), version, level);
    layOutSymbol(symbol, version);
    placeCodewords(symbol, codewords);
    chooseAndApplyMask(symbol, version, level);
}

// False comes only from planning, before symbol is touched; bits.size() must then fit the planned
// version and level.
bool encodeSegments(QrSymbol& symbol, const std::string& bytes, const EncodeOptions& options) {
    SegmentPlan plan;
    if (!planSegments(bytes, options, plan)) return false;
    BitStream bits;
    bits.reserveBits(plan.bits);
    putSegments(bits, bytes, plan);
    finishSymbol(symbol, bits, plan.version, plan.level);
    return true;
}

bool encodeText(QrSymbol& symbol, const std::string& text) {
    EncodeOptions options;
    options.byteOnly = true;
    return encodeSegments(symbol, text, options);
}

}  // namespace qr
