/*
 * Marks function modules only when side fits the version: 21 for version 1.
 */
#include "qr/decode/function_map.h"

#include "qr/encode/symbol_constants.h"

namespace qr {

void buildFunctionMap(FunctionMap& map, int side, int version) {
    if (side == 4 * version + 17) markFunctionModules(map, version);
}

}  // namespace qr
