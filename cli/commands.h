#pragma once
// The two commands; each returns the process exit status.
#include "cli/arguments.h"

namespace cli {

constexpr int exitSuccess = 0;
constexpr int exitNotFound = 1;  // no QR code in a file, or text too long for one
constexpr int exitFailure = 2;   // bad usage, unreadable input, failed output
constexpr int exitIncomplete = 3;  // decode: a structured-append message with parts missing or not joining

int runEncode(const Options& options);
int runDecode(const Options& options);

}  // namespace cli
