#pragma once
// What reaches a terminal: decoded text is shown with its control characters escaped, so
// that a QR code cannot drive the terminal that prints it.
#include <cstdio>
#include <string>
#include <string_view>

namespace cli {

// True for a terminal (a console on Windows), false for pipes, files and devices.
bool isTerminal(std::FILE* stream);

// Escapes C0 controls but tab and newline, DEL, C1 controls (U+0080..U+009F) and every
// byte that is not part of well-formed UTF-8: bytes as \xHH, C1 characters as \u00HH.
std::string escapeForTerminal(std::string_view bytes);

// Writes all bytes to stdout or stderr (a Windows console gets them as UTF-16); false on error.
bool writeStream(std::FILE* stream, std::string_view bytes);

}  // namespace cli

namespace cli {

// "tesmo-cli: SUBJECT: REASON" on stderr, escaped there too when it is a terminal.
void reportError(const std::string& subject, const std::string& reason);

}  // namespace cli
