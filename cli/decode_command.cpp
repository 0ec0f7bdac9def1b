#include <algorithm>

#include "cli/charset.h"
#include "cli/commands.h"
#include "cli/file_io.h"
#include "cli/image_input.h"
#include "cli/terminal.h"
#include "qr/decode/decode.h"

namespace cli {
namespace {

constexpr std::size_t maxFileBytes = std::size_t{1} << 30;

enum class Outcome { Decoded, NotFound, Unreadable };

Outcome decodeFile(const std::string& path, const qr::TextOptions& textOptions, qr::DecodeResult& result) {
    const std::string name = path == "-" ? "standard input" : path;
    qr::GrayImage gray;
    {
        std::string bytes, error;
        bool overLimit = false;
        if (!readInput(path, maxFileBytes, bytes, overLimit, error)) {
            reportError(name, error);
            return Outcome::Unreadable;
        }
        if (overLimit) {
            reportError(name, "file too large (more than 1 GiB)");
            return Outcome::Unreadable;
        }
        BgrxImage image;
        if (!loadImage(bytes, image, error)) {
            reportError(name, error);
            return Outcome::Unreadable;
        }
        std::string().swap(bytes);  // the file is no longer needed beside two copies of the pixels
        gray = qr::grayFromBgrx(image.pixels.data(), image.width, image.height);
    }
    if (!qr::decodeSymbol(gray, result, textOptions)) {
        reportError(name, "no QR code found");
        return Outcome::NotFound;
    }
    return Outcome::Decoded;
}

// The decoder's own character sets, or any the platform converts.
bool knownCharset(const std::string& name) {
    if (name == "UTF-8" || name == "UTF-16BE" || name == "ISO-8859-1" || name == "US-ASCII") return true;
    std::string ignored;
    return platform::convertCharset(name, "", true, ignored);
}

}  // namespace

int runDecode(const Options& options) {
    std::vector<std::string> files = options.operands;
    if (files.empty()) {
        if (isTerminal(stdin)) {
            reportError("", "decode needs a FILE, or an image on standard input\nTry 'tesmo-cli --help'.");
            return exitFailure;
        }
        files.emplace_back("-");
    }
    if (!options.charset.empty() && !knownCharset(options.charset)) {
        reportError("", "unknown character set '" + options.charset + "'");
        return exitFailure;
    }
    const qr::TextOptions textOptions{platform::convertCharset, platform::userCharset(), options.charset};
    const bool several = files.size() > 1;
    const bool escape = !options.raw && isTerminal(stdout);
    int status = exitSuccess;
    for (const std::string& file : files) {
        qr::DecodeResult result;
        const Outcome outcome = decodeFile(file, textOptions, result);
        if (outcome != Outcome::Decoded) {
            status = std::max(status, outcome == Outcome::NotFound ? exitNotFound : exitFailure);
            continue;
        }
        std::string line;
        if (several) line = (escape ? escapeForTerminal(file) : file) + ": ";
        // Raw output keeps the symbol's exact bytes; everything else gets the converted text.
        const std::string& text = options.raw ? result.bytes : result.text;
        line += escape ? escapeForTerminal(text) : text;
        if (!options.raw || several) line += '\n';
        if (!writeStream(stdout, line)) {
            reportError("standard output", "write failed");
            return exitFailure;
        }
    }
    return status;
}

}  // namespace cli
