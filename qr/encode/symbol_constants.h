#pragma once
// The fixed parts of the symbol model: where the alignment patterns sit, the codes of the
// format and version information, and the cells that carry them. The encoder draws symbols
// with these and the decoder reads them with the very same ones.
#include <vector>

namespace qr {

// Row and column coordinates of the alignment-pattern centres; empty for version 1.
std::vector<int> alignmentPositions(int version);

}  // namespace qr
