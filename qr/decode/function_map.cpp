#include "qr/decode/function_map.h"

#include "qr/encode/symbol_constants.h"

namespace qr {
namespace {

void markRect(FunctionMap& map, int side, int row0, int row1, int column0, int column1) {
    for (int r = row0; r <= row1; ++r)
        for (int c = column0; c <= column1; ++c) map[static_cast<std::size_t>(r) * static_cast<std::size_t>(side) + static_cast<std::size_t>(c)] = 1;
}

}  // namespace

std::vector<int> alignmentCentres(int version) { return alignmentPositions(version); }

void buildFunctionMap(FunctionMap& map, int side, int version) {
    markRect(map, side, 0, 8, 0, 8);
    markRect(map, side, 0, 8, side - 8, side - 1);
    markRect(map, side, side - 8, side - 1, 0, 8);
    for (int i = 8; i <= side - 9; ++i) {
        markRect(map, side, 6, 6, i, i);
        markRect(map, side, i, i, 6, 6);
    }
    const std::vector<int> list = alignmentCentres(version);
    const std::size_t last = list.empty() ? 0 : list.size() - 1;
    for (std::size_t i = 0; i < list.size(); ++i)
        for (std::size_t j = 0; j < list.size(); ++j) {
            if ((i == 0 && j == 0) || (i == 0 && j == last) || (i == last && j == 0)) continue;
            markRect(map, side, list[j] - 2, list[j] + 2, list[i] - 2, list[i] + 2);
        }
    if (version >= 7) {
        markRect(map, side, side - 11, side - 9, 0, 5);
        markRect(map, side, 0, 5, side - 11, side - 9);
    }
}

}  // namespace qr
