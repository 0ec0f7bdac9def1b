// Encodes the bytes of standard input with tesmo's encoder and writes the bare
// module matrix (one pixel per module, no quiet zone) as a binary PGM to
// standard output, so the corpus generator can render our own symbols.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "qr/encode/encode.h"

int main() {
    std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    qr::QrSymbol symbol;
    if (!qr::encodeText(symbol, text)) {
        std::fprintf(stderr, "encode_symbol: text of %zu bytes does not fit\n", text.size());
        return 1;
    }
    std::string out = "P5\n" + std::to_string(symbol.side) + " " + std::to_string(symbol.side) + "\n255\n";
    for (std::uint8_t module : symbol.modules) out.push_back(module ? '\0' : '\xff');
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
