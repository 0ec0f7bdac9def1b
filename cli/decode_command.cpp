#include <algorithm>

#include "cli/commands.h"
#include "cli/file_io.h"
#include "cli/image_input.h"
#include "cli/terminal.h"
#include "qr/decode/decode.h"

namespace cli {
namespace {

constexpr std::size_t maxFileBytes = std::size_t{1} << 30;

enum class Outcome { Decoded, NotFound, Unreadable };

Outcome decodeFile(const std::string& path, std::string& text) {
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
    if (!qr::decodeGray(gray, text)) {
        reportError(name, "no QR code found");
        return Outcome::NotFound;
    }
    return Outcome::Decoded;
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
    const bool several = files.size() > 1;
    const bool escape = !options.raw && isTerminal(stdout);
    int status = exitSuccess;
    for (const std::string& file : files) {
        std::string text;
        const Outcome outcome = decodeFile(file, text);
        if (outcome != Outcome::Decoded) {
            status = std::max(status, outcome == Outcome::NotFound ? exitNotFound : exitFailure);
            continue;
        }
        std::string line;
        if (several) line = (escape ? escapeForTerminal(file) : file) + ": ";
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
