// Any byte string: up to 2953 bytes (2952 for UTF-8 that carries the ECI header) it encodes into
// a well-formed symbol, beyond that encodeText fails and leaves the previous symbol exactly as it was.
// With the decoder built, every symbol is also read back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "qr/encode/data_codewords.h"
#include "qr/encode/encode.h"
#ifdef TESMO_FUZZ_WITH_DECODER
#include "qr/decode/read/symbol_reader.h"
#include "qr/symbol/version.h"
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    qr::QrSymbol symbol;
    // A recognisable previous symbol, so a failed call can be checked for leaving it alone.
    if (!qr::encodeText(symbol, "previous")) std::abort();
    const qr::QrSymbol before = symbol;

    const bool ok = qr::encodeText(symbol, text);
    if (size > (qr::needsUtf8Eci(text) ? 2952u : 2953u)) {
        if (ok) std::abort();
        if (symbol.side != before.side || symbol.modules != before.modules)
            std::abort();
        return 0;
    }
    if (!ok) std::abort();
    if (symbol.side < 21 || symbol.side > 177 || (symbol.side - 17) % 4 != 0) std::abort();
    const std::size_t cells = static_cast<std::size_t>(symbol.side) * static_cast<std::size_t>(symbol.side);
    if (symbol.modules.size() != cells) std::abort();
    for (std::uint8_t m : symbol.modules)
        if (m > 1) std::abort();
#ifdef TESMO_FUZZ_WITH_DECODER
    // A clean symbol must read back to exactly its bytes (the empty text has none to read).
    qr::ModuleGrid grid = symbol.modules;
    std::string read;
    const bool readOk = qr::readSymbol(grid, symbol.side, qr::versionOfSide(symbol.side), read);
    if (text.empty() ? readOk : (!readOk || read != text)) std::abort();
#endif
    return 0;
}
