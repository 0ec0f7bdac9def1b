#pragma once
// Files and standard streams as bytes, with names in UTF-8 on every system.
#include <cstddef>
#include <string>
#include <vector>

namespace cli {

// The program's arguments in UTF-8 (on Windows taken from the UTF-16 command line).
std::vector<std::string> utf8Arguments(int argc, char** argv);

// Standard input and output carry bytes unchanged (no newline translation on Windows).
void useBinaryStandardStreams();

// Reads the file, or standard input for "-", up to `limit` bytes; `overLimit` tells that
// more was there. False with the system's reason when it cannot be read.
// acceptStart, when given, sees the first bytes (16 or more, or the whole of a shorter input) and
// can stop the reading there: false from it gives false with its reason in error.
bool readInput(const std::string& path, std::size_t limit, std::string& bytes, bool& overLimit, std::string& error,
               bool (*acceptStart)(const std::string& start, std::string& error) = nullptr);

}  // namespace cli
