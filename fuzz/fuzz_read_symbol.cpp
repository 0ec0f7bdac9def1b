// Any module grid of any of the 40 sizes: readSymbol ends with a result, and a false result
// leaves the caller's text alone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_input.h"
#include "qr/decode/read/symbol_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int version = 0, side = 0;
    qr::ModuleGrid grid;
    if (!fuzzinput::parseGrid(data, size, version, side, grid)) return -1;

    fuzzinput::checkTextContract([&](std::string& text) { return qr::readSymbol(grid, side, version, text); });
    return 0;
}
