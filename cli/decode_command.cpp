#include <algorithm>

#include "platform/charset.h"
#include "cli/commands.h"
#include "cli/decode_output.h"
#include "cli/file_io.h"
#include "cli/image_input.h"
#include "cli/terminal.h"
#include "qr/decode/decode.h"

namespace cli {
namespace {

constexpr std::size_t maxFileBytes = std::size_t{1} << 30;

enum class Outcome { Decoded, NotFound, Unreadable };

// Every symbol of the file in reading order, structured-append parts joined.
Outcome decodeFile(const std::string& path, const qr::TextOptions& textOptions, std::vector<qr::DecodeResult>& results,
                   std::vector<qr::MissingParts>& gaps) {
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
    results = qr::decodeAllSymbols(gray, textOptions);
    if (results.empty()) {
        reportError(name, "no QR code found");
        return Outcome::NotFound;
    }
    gaps = qr::joinStructuredAppend(results, textOptions);
    return Outcome::Decoded;
}

// The positions missing from the sequence the result belongs to, if any.
std::vector<int> missingFor(const qr::DecodeResult& result, const std::vector<qr::MissingParts>& gaps) {
    if (result.appendCount <= 0) return {};
    for (const qr::MissingParts& gap : gaps)
        if (gap.count == result.appendCount && gap.parity == result.appendParity) return gap.missing;
    return {};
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
    std::vector<std::string> objects;
    for (const std::string& file : files) {
        std::vector<qr::DecodeResult> results;
        std::vector<qr::MissingParts> gaps;
        const Outcome outcome = decodeFile(file, textOptions, results, gaps);
        if (outcome != Outcome::Decoded) {
            status = std::max(status, outcome == Outcome::NotFound ? exitNotFound : exitFailure);
            continue;
        }
        if (options.first) results.resize(1);
        for (const qr::MissingParts& gap : gaps)
            if (!options.first || missingFor(results[0], gaps) == gap.missing)
                reportError(file == "-" ? "standard input" : file, describeMissing(gap));
        if (options.json) {
            for (const qr::DecodeResult& result : results) objects.push_back(jsonObject(file, result, missingFor(result, gaps)));
            continue;
        }
        std::string lines;
        for (const qr::DecodeResult& result : results) {
            if (several) lines += (escape ? escapeForTerminal(file) : file) + ": ";
            // Raw output keeps the symbol's exact bytes; everything else gets the converted text.
            const std::string& text = options.raw ? result.bytes : result.text;
            lines += escape ? escapeForTerminal(text) : text;
            // A lone raw result is the bytes alone, for pipes into files.
            if (!options.raw || several || results.size() > 1) lines += '\n';
        }
        if (!writeStream(stdout, lines)) {
            reportError("standard output", "write failed");
            return exitFailure;
        }
    }
    if (options.json) {
        std::string array = "[";
        for (std::size_t i = 0; i < objects.size(); ++i) array += (i ? ",\n  " : "\n  ") + objects[i];
        array += objects.empty() ? "]\n" : "\n]\n";
        if (!writeStream(stdout, array)) {
            reportError("standard output", "write failed");
            return exitFailure;
        }
    }
    return status;
}

}  // namespace cli
