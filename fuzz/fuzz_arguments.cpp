// Any command line (arguments separated by zero bytes): parseArguments gives options or a
// reason, and whatever reaches a terminal through the escaping holds no control character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"
#include "cli/terminal.h"

namespace {

// Aborts unless the text is well-formed UTF-8 free of C0 controls (tab and newline aside),
// DEL and C1 controls.
void checkTerminalSafe(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7f) std::abort();
            ++i;
            continue;
        }
        const std::size_t length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : 2;
        if (c < 0xc2 || c > 0xf4 || i + length > text.size()) std::abort();
        std::uint32_t code = c & (0x7f >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80) std::abort();
            code = code << 6 | (next & 0x3f);
        }
        const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) std::abort();
        if (code >= 0x80 && code <= 0x9f) std::abort();
        i += length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> arguments;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= input.size(); ++i)
        if (i == input.size() || input[i] == '\0') {
            if (i > start || i < input.size()) arguments.push_back(input.substr(start, i - start));
            start = i + 1;
        }

    cli::Options options;
    std::string error;
    const bool ok = cli::parseArguments(arguments, options, error);
    if (!ok && error.empty()) std::abort();
    if (ok && options.command == cli::Command::Encode && options.operands.size() > 1) std::abort();
    if (ok && (options.moduleSize < 1 || options.moduleSize > 100 || options.margin < 0 || options.margin > 100))
        std::abort();

    // Every text that the program may show: its messages, the names it was given, the input itself.
    checkTerminalSafe(cli::escapeForTerminal("tesmo-cli: " + error));
    checkTerminalSafe(cli::escapeForTerminal(options.output));
    for (const std::string& operand : options.operands) checkTerminalSafe(cli::escapeForTerminal(operand));
    const std::string escaped = cli::escapeForTerminal(input);
    checkTerminalSafe(escaped);
    // Text without anything to escape passes unchanged.
    if (escaped.find('\\') == std::string::npos && escaped != input) std::abort();
    return 0;
}
