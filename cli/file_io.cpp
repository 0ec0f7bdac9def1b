/*
 * Gathers the command line and whole inputs as bytes, with the differences between Windows and
 * other systems kept here. useBinaryStandardStreams has to run before standard input is read,
 * since readInput takes stdin as it finds it. readInput collects into a local string and hands it
 * over only at the end, so a failed call leaves the caller's bytes as they were.
 */
#include "cli/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include "platform/utf16.h"
#endif

namespace cli {

#if defined(_WIN32)
std::vector<std::string> utf8Arguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    int count = 0;
    if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i) arguments.push_back(platform::utf8FromUtf16(wide[i]));
        LocalFree(wide);
        return arguments;
    }
    for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
}

void useBinaryStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

namespace {
std::FILE* openForReading(const std::string& path) { return _wfopen(platform::utf16FromUtf8(path).c_str(), L"rb"); }
}  // namespace
#else
std::vector<std::string> utf8Arguments(int argc, char** argv) { return {argv, argv + argc}; }

void useBinaryStandardStreams() {}

namespace {
std::FILE* openForReading(const std::string& path) { return std::fopen(path.c_str(), "rb"); }
}  // namespace
#endif

bool readInput(const std::string& path, std::size_t limit, std::string& bytes, bool& overLimit, std::string& error,
               bool (*acceptStart)(const std::string& start, std::string& error)) {
    const bool standardInput = path == "-";
    std::FILE* file = standardInput ? stdin : openForReading(path);
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    std::string data;
    // A file's size, where it can be told, is room made at once: no copy as the bytes grow.
    if (!standardInput && std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        if (size > 0) data.reserve(std::min(static_cast<std::size_t>(size), limit));
        std::rewind(file);
    }
    char buffer[65536];
    overLimit = false;
    while (true) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
        if (n == 0) break;
        if (data.size() + n > limit) {
            // The size held never passes limit, so this subtraction cannot wrap. With a limit of
            // 100000 and 65536 bytes held, another full buffer adds only 34464 and sets the flag;
            // an input of exactly limit bytes ends without it.
            data.append(buffer, limit - data.size());
            overLimit = true;
            break;
        }
        data.append(buffer, n);
        if (acceptStart && data.size() >= 16) {
            const bool accepted = acceptStart(data, error);
            // Null marks the check as done, here and for the test after the loop.
            acceptStart = nullptr;
            if (!accepted) {
                if (!standardInput) std::fclose(file);
                return false;
            }
        }
    }
    // Still unasked when the input was under 16 bytes or the limit cut the first chunk. A read
    // error skips it, so the system's reason is reported.
    if (acceptStart && !std::ferror(file) && !acceptStart(data, error)) {
        if (!standardInput) std::fclose(file);
        return false;
    }
    const bool failed = std::ferror(file) != 0;
    // Kept before fclose, which may change errno.
    const int failure = errno;
    if (!standardInput) std::fclose(file);
    if (failed) {
        error = std::strerror(failure);
        return false;
    }
    bytes = std::move(data);
    return true;
}

}  // namespace cli
