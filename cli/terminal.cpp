/*
 * Writes to the standard streams, through the console API on a Windows console and through stdio
 * otherwise, and turns control characters into visible hex. writeStream sends what it is given
 * without escaping, so text from outside has to go through escapeForTerminal first, as reportError
 * does when stderr is a terminal.
 */
#include "cli/terminal.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>

#include "platform/utf16.h"
#else
#include <unistd.h>
#endif

#include "qr/symbol/utf8.h"

namespace cli {

#if defined(_WIN32)
namespace {
HANDLE consoleOf(std::FILE* stream) {
    const DWORD which = stream == stdin ? STD_INPUT_HANDLE : stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
    const HANDLE handle = GetStdHandle(which);
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console handle, so a stream redirected to a file or pipe
    // gives null.
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}
}  // namespace

bool isTerminal(std::FILE* stream) { return consoleOf(stream) != nullptr; }

bool writeStream(std::FILE* stream, std::string_view bytes) {
    const HANDLE console = consoleOf(stream);
    if (!console) return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() && std::fflush(stream) == 0;
    // WriteConsoleW bypasses the stdio buffer; text still waiting there would otherwise come out
    // after this.
    std::fflush(stream);
    // Colour output needs escape processing, which older consoles leave off by default.
    DWORD mode = 0;
    if (GetConsoleMode(console, &mode)) SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    // Escape processing is already on by now, so even an empty write enables it.
    if (bytes.empty()) return true;
    const std::wstring wide = platform::utf16FromUtf8(bytes);
    DWORD written = 0;
    return WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) != 0;
}
#else
bool isTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

bool writeStream(std::FILE* stream, std::string_view bytes) {
    // The flush brings a failed write, such as on a full disk, to light here instead of at exit.
    return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() && std::fflush(stream) == 0;
}
#endif

namespace {

// Length of the well-formed UTF-8 sequence at the start of s, 0 if there is none.
std::size_t sequenceLength(std::string_view s) {
    std::size_t end = 0;
    std::uint32_t codePoint = 0;
    return qr::nextUtf8(s, end, codePoint) ? end : 0;
}

void appendHex(std::string& out, const char* prefix, unsigned value) {
    static const char digits[] = "0123456789ABCDEF";
    out += prefix;
    out += digits[value >> 4 & 15];
    out += digits[value & 15];
}

}  // namespace

std::string escapeForTerminal(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = sequenceLength(bytes.substr(i));
        if (length == 0) {
            appendHex(out, "\\x", c);
            // Only one byte is passed over, so the next is tried as a new start: C3 41 becomes
            // \xC3 and then A.
            ++i;
        } else if (length == 1 && ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7f)) {
            appendHex(out, "\\x", c);
            ++i;
        } else if (length == 2 && c == 0xc2 && static_cast<unsigned char>(bytes[i + 1]) < 0xa0) {
            appendHex(out, "\\u00", static_cast<unsigned char>(bytes[i + 1]));
            i += 2;
        } else {
            out.append(bytes.substr(i, length));
            i += length;
        }
    }
    return out;
}

}  // namespace cli

namespace cli {

void reportError(const std::string& subject, const std::string& reason) {
    std::string line = "tesmo-cli: " + (subject.empty() ? "" : subject + ": ") + reason;
    // A redirected stderr keeps the original bytes, so file names in a log stay exact.
    if (isTerminal(stderr)) line = escapeForTerminal(line);
    writeStream(stderr, line + "\n");
}

}  // namespace cli
