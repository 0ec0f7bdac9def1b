/*
 * Turns image files, or an image on standard input, into the text of their QR symbols, printed as
 * lines, raw bytes or a JSON array. Each file is loaded and decoded on its own, then the results
 * of all files are joined as one list, so printing starts only after the last file is read. A file
 * that fails is reported and raises the exit status, and the others are still decoded. Output is
 * collected in memory and written once, while messages go out through reportError on the way.
 */
#include <algorithm>
#include <utility>

#include "platform/charset.h"
#include "cli/commands.h"
#include "cli/decode_output.h"
#include "cli/file_io.h"
#include "cli/image_input.h"
#include "cli/terminal.h"
#include "qr/decode/decode.h"

namespace cli {
namespace {

// The message for an input over this limit spells out 1 GiB, so the two must change together.
constexpr std::size_t maxFileBytes = std::size_t{1} << 30;

// decodeFile has already reported NotFound and Unreadable when it returns them; the caller only
// turns them into an exit status.
enum class Outcome { Decoded, NotFound, Unreadable };

// Every symbol of the file in reading order.
Outcome decodeFile(const std::string& path, const qr::TextOptions& textOptions, std::vector<qr::DecodeResult>& results) {
    const std::string name = path == "-" ? "standard input" : path;
    qr::GrayImage gray;
    {
        // This block ends the life of the file's bytes before decoding starts; only the grey image
        // is needed from there on.
        std::string bytes, error;
        bool overLimit = false;
        // A file that is no image is told by its first bytes, not after a gigabyte of them.
        const auto imageStart = [](const std::string& start, std::string& reason) {
            if (mayBeImage(start)) return true;
            reason = notAnImage;
            return false;
        };
        if (!readInput(path, maxFileBytes, bytes, overLimit, error, imageStart)) {
            reportError(name, error);
            return Outcome::Unreadable;
        }
        if (overLimit) {
            reportError(name, "file too large (more than 1 GiB)");
            return Outcome::Unreadable;
        }
        if (!loadGrayImage(std::move(bytes), gray, error)) {
            reportError(name, error);
            return Outcome::Unreadable;
        }
    }
    results = qr::decodeAllSymbols(gray, textOptions);
    if (results.empty()) {
        reportError(name, "no QR code found");
        return Outcome::NotFound;
    }
    return Outcome::Decoded;
}

// The decoder's own character sets, or any the platform converts.
bool knownCharset(const std::string& name) {
    // The comparison is exact, so "utf-8" in small letters is not matched here and is left to the
    // platform's converter.
    if (name == "UTF-8" || name == "UTF-16BE" || name == "ISO-8859-1" || name == "US-ASCII") return true;
    std::string ignored;
    // A trial conversion: only its success counts, and the converted text is dropped.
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
    // Checked before any file is read, so a misspelt name gives one message and not one for each
    // file.
    if (!options.charset.empty() && !knownCharset(options.charset)) {
        reportError("", "unknown character set '" + options.charset + "'");
        return exitFailure;
    }
    const qr::TextOptions textOptions{platform::convertCharset, platform::userCharset(), options.charset};
    const bool several = files.size() > 1;
    // Control characters matter to a terminal only; a pipe or file gets the text unchanged, and
    // raw output is not escaped even on a terminal.
    const bool escape = !options.raw && isTerminal(stdout);
    int status = exitSuccess;
    // The symbols of every file, so that structured-append parts in separate files are joined.
    std::vector<qr::DecodeResult> results;
    std::vector<std::size_t> fileOf;
    for (std::size_t f = 0; f < files.size(); ++f) {
        std::vector<qr::DecodeResult> found;
        const Outcome outcome = decodeFile(files[f], textOptions, found);
        if (outcome != Outcome::Decoded) {
            // The worst file decides: one without a code (1) and one unreadable (2) give 2 in
            // either order, and a later success doesn't lower it.
            status = std::max(status, outcome == Outcome::NotFound ? exitNotFound : exitFailure);
            continue;
        }
        // Needs at least one result, which Decoded guarantees; on an empty list resize would add a
        // blank one.
        if (options.first) found.resize(1);
        for (qr::DecodeResult& result : found) {
            results.push_back(std::move(result));
            fileOf.push_back(f);
        }
    }
    // Joining can renumber the results while fileOf keeps the old numbering, so every lookup of a
    // file goes through origins first: fileOf[origins[i]].
    std::vector<std::size_t> origins;
    const std::vector<qr::MissingParts> gaps = qr::joinStructuredAppend(results, textOptions, &origins);
    // Holds pointers into gaps, which must stay unchanged until the output is built. Null means
    // that the result belongs to no incomplete sequence.
    std::vector<const qr::MissingParts*> gapOf(results.size(), nullptr);
    for (const qr::MissingParts& gap : gaps) {
        for (const std::size_t r : gap.results) gapOf[r] = &gap;
        const std::string& file = files[fileOf[origins[gap.results.at(0)]]];
        reportError(file == "-" ? "standard input" : file, describeMissing(gap));
    }
    // Not a max like the one above: exitIncomplete is 3 and would hide an exitFailure of 2 from
    // another file.
    if (!gaps.empty() && status == exitSuccess) status = exitIncomplete;

    std::vector<std::string> objects;
    std::string lines;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const qr::DecodeResult& result = results[i];
        const std::string& file = files[fileOf[origins[i]]];
        if (options.json) {
            objects.push_back(jsonObject(file, result, gapOf[i]));
            continue;
        }
        // File names can hold control characters as well, so they are escaped by the same rule as
        // the text.
        if (several) lines += (escape ? escapeForTerminal(file) : file) + ": ";
        // Raw output keeps the symbol's exact bytes; everything else gets the converted text.
        const std::string& text = options.raw ? result.bytes : result.text;
        lines += escape ? escapeForTerminal(text) : text;
        // A lone raw result is the bytes alone, for pipes into files.
        if (!options.raw || several || results.size() > 1) lines += '\n';
    }
    if (!lines.empty() && !writeStream(stdout, lines)) {
        reportError("standard output", "write failed");
        return exitFailure;
    }
    if (options.json) {
        std::string array = "[";
        // Two objects give "[", each object on its own indented line with a comma between, then
        // "]"; none gives "[]", so the output is a valid array even when every file failed.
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
