#pragma once
// The command line: a command, its options and its operands.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace cli {

enum class Command { Help, Version, Encode, Decode };
enum class OutputType { Automatic, Png, Svg, Eps, Utf8, Ansi, Ascii };
enum class EciOption { Automatic, Always, Never };

struct Options {
    Command command = Command::Help;
    std::string output;      // -o; empty for standard output
    OutputType type = OutputType::Automatic;
    int moduleSize = 10;     // -s, pixels per module
    int margin = 4;          // -m, quiet zone in modules
    bool invert = false;     // text output for terminals with dark text on light (-i, or -t utf8i / asciii)
    std::array<std::uint8_t, 4> foreground{0, 0, 0, 255};  // --foreground RRGGBB[AA], dark modules
    std::array<std::uint8_t, 4> background{255, 255, 255, 255};  // --background, light modules and quiet zone
    bool coloured = false;   // either colour given
    int dpi = 0;             // -d, written into the PNG; 0 for none
    int level = -1;          // -l, as qr::EccLevel; -1 for M, or L when the text needs it
    int minVersion = 1;      // -v, smallest version
    bool versionGiven = false;
    bool strictVersion = false;  // --strict-version: exactly the -v version
    bool structured = false;     // -S: structured append over symbols of the -v version
    bool kanji = false;      // -k, the input is Shift_JIS
    bool byteOnly = false;   // --byte, the Windows app's symbol
    EciOption eci = EciOption::Automatic;  // --eci, --no-eci
    bool raw = false;        // decode: exact bytes
    std::vector<std::string> operands;

    // decode
    std::string charset;     // --charset: every byte segment in this character set
    bool first = false;      // --first: the first symbol of each file only
    bool json = false;       // --json: one array of objects

};

// Parses the arguments after the program name. False with a one-line message on bad usage.
bool parseArguments(const std::vector<std::string>& arguments, Options& options, std::string& error);

// From a file name's extension; Automatic when it names no known format.
OutputType typeFromFileName(const std::string& path);

extern const char* const helpText;

}  // namespace cli
