// The command line's parts in process: arguments, terminal escaping, image reading and
// output pictures. Runs on both backends (libpng/libjpeg, WIC).
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <jpeglib.h>
#include <png.h>
#endif

#include <array>
#include <filesystem>
#include <fstream>
#include <regex>

#include "cli/arguments.h"
#include "cli/decode_output.h"
#include "cli/codec.h"
#include "cli/codec_library.h"
#include "cli/encode_output.h"
#include "cli/image_input.h"
#include "cli/terminal.h"
#include "qr/decode/decode.h"
#include "qr/encode/encode.h"
#include "tests/cli/text_picture.h"
#include "tests/support/test_image.h"

namespace {

using cli::OutputType;

// ---- arguments ----

struct ArgumentCase {
    // The arguments as they follow the program name, so a row starts with the command word or with
    // an option that stands in its place, such as "--help".
    std::vector<std::string> arguments;
    cli::Command command;
    std::vector<std::string> operands;
    std::string output;
    // Automatic stands for no -t or --type given. The "-o x.png" row expects it too: the parser
    // does not take the type from the file name.
    OutputType type;
    // Rows without -s or -m expect the defaults, 10 and 4.
    int moduleSize, margin;
    bool invert, raw;
};

// Brackets keep the argument boundaries visible in a failure message: {"-s", "3"} prints as
// "[-s][3]", {"-s3"} as "[-s3]", and an empty argument as "[]".
std::string joined(const std::vector<std::string>& arguments) {
    std::string text;
    for (const auto& a : arguments) text += "[" + a + "]";
    return text;
}

TEST(Arguments, ParsesCommandsOptionsAndOperands) {
    using cli::Command;
    const OutputType A = OutputType::Automatic;
    // The rows mix the spellings that must mean the same: a value attached ("-m0"), after "=", or
    // in the next argument. In "-it ansi" the flag i is bundled with t, and t takes the next
    // argument. After "--" the text "-x" is an operand, and a lone "-" is one as well. Once
    // "--help" is seen, a later "--bogus" is no longer an error.
    const ArgumentCase cases[] = {
        {{"encode", "hi"}, Command::Encode, {"hi"}, "", A, 10, 4, false, false},
        {{"encode", "-o", "x.png", "-s", "3", "-m0", "hi"}, Command::Encode, {"hi"}, "x.png", A, 3, 0, false, false},
        {{"encode", "--type=svg", "--size", "7", "--", "-x"}, Command::Encode, {"-x"}, "", OutputType::Svg, 7, 4, false, false},
        {{"encode", "-it", "ansi", "--margin=100"}, Command::Encode, {}, "", OutputType::Ansi, 10, 100, true, false},
        {{"encode", "-s100", "-tutf8", "-"}, Command::Encode, {"-"}, "", OutputType::Utf8, 100, 4, false, false},
        {{"decode", "-r", "a.png", "b.jpg"}, Command::Decode, {"a.png", "b.jpg"}, "", A, 10, 4, false, true},
        {{"decode", "a.png", "--raw", "-"}, Command::Decode, {"a.png", "-"}, "", A, 10, 4, false, true},
        {{"--help"}, Command::Help, {}, "", A, 10, 4, false, false},
        {{"encode", "x", "--help"}, Command::Help, {"x"}, "", A, 10, 4, false, false},
        {{"-V"}, Command::Version, {}, "", A, 10, 4, false, false},
        {{"help"}, Command::Help, {}, "", A, 10, 4, false, false},
        {{"--help", "encode", "--bogus"}, Command::Help, {}, "", A, 10, 4, false, false},
        {{"decode", "--version", "x.png"}, Command::Version, {}, "", A, 10, 4, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.arguments));
        // A fresh Options for each row, so that defaults are really tested and nothing set by an
        // earlier row can leak into a later one.
        cli::Options options;
        std::string error;
        ASSERT_TRUE(cli::parseArguments(c.arguments, options, error)) << error;
        EXPECT_EQ(options.command, c.command);
        // For help and version the command alone counts. The other columns of those rows are
        // fillers, and the operand "x" listed in one of them is never compared.
        if (c.command == Command::Help || c.command == Command::Version) continue;
        EXPECT_EQ(options.operands, c.operands);
        EXPECT_EQ(options.output, c.output);
        EXPECT_EQ(options.type, c.type);
        EXPECT_EQ(options.moduleSize, c.moduleSize);
        EXPECT_EQ(options.margin, c.margin);
        EXPECT_EQ(options.invert, c.invert);
        EXPECT_EQ(options.raw, c.raw);
    }
}

TEST(Arguments, ParsesEncodingOptions) {
    using cli::EciOption;
    // The level is the number that QR format information uses, which is not in order of strength:
    // L is 1, M is 0, Q is 3, H is 2. Letters are accepted in either case. With both --no-eci and
    // --eci given, the later one wins.
    const struct {
        std::vector<std::string> arguments;
        // Without options the level is -1 and the least version 1. M is already 0, so "not given"
        // needs a value outside 0 to 3.
        int level, minVersion;
        bool kanji, byteOnly;
        EciOption eci;
    } cases[] = {
        {{"encode", "hi"}, -1, 1, false, false, EciOption::Automatic},
        {{"encode", "-l", "H", "-v", "5", "hi"}, 2, 5, false, false, EciOption::Automatic},
        {{"encode", "-lq", "-v40", "hi"}, 3, 40, false, false, EciOption::Automatic},
        {{"encode", "--level=L", "--symversion", "1", "hi"}, 1, 1, false, false, EciOption::Automatic},
        {{"encode", "--level", "m", "-k", "hi"}, 0, 1, true, false, EciOption::Automatic},
        {{"encode", "-8", "--no-eci", "hi"}, -1, 1, false, true, EciOption::Never},
        {{"encode", "--byte", "--eci", "hi"}, -1, 1, false, true, EciOption::Always},
        {{"encode", "--no-eci", "--eci", "hi"}, -1, 1, false, false, EciOption::Always},
        {{"encode", "-kil", "H", "-"}, 2, 1, true, false, EciOption::Automatic},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.arguments));
        cli::Options options;
        std::string error;
        ASSERT_TRUE(cli::parseArguments(c.arguments, options, error)) << error;
        EXPECT_EQ(options.level, c.level);
        EXPECT_EQ(options.minVersion, c.minVersion);
        EXPECT_EQ(options.kanji, c.kanji);
        EXPECT_EQ(options.byteOnly, c.byteOnly);
        EXPECT_EQ(options.eci, c.eci);
    }
}

TEST(Arguments, RejectsBadUsageWithReason) {
    // Each reason is a fragment that has to occur somewhere in the message. Numbers must be whole
    // arguments, so "10x" fails rather than being read as 10. "-m -1" reaches the range check,
    // which shows that a value may begin with a dash. An option that belongs to the other command
    // is named in the message as the user typed it, "-o" or "--raw".
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{}, "missing command"},
        {{"--raw"}, "missing command"},
        {{"frobnicate"}, "unknown command 'frobnicate'"},
        {{"-s", "3", "encode", "hi"}, "unexpected 'encode' before the command"},
        {{"encode", "--bogus"}, "unknown option '--bogus'"},
        {{"encode", "-q"}, "unknown option '-q'"},
        {{"encode", "-s", "0"}, "module size"},
        {{"encode", "-s", "10x"}, "module size"},
        {{"encode", "-m", "101"}, "margin"},
        {{"encode", "-m", "-1"}, "margin"},
        {{"encode", "-t", "gif"}, "unknown type 'gif'"},
        {{"encode", "-o"}, "'-o' needs a value"},
        {{"encode", "--output="}, "needs a file name"},
        {{"encode", "--raw"}, "'--raw' is not for encode"},
        {{"decode", "-o", "x"}, "'-o' is not for decode"},
        {{"encode", "a", "b"}, "one TEXT"},
        {{"encode", "--invert=yes"}, "takes no value"},
        {{"encode", "-l", "X"}, "level must be L, M, Q or H, not 'X'"},
        {{"encode", "-l", "HQ"}, "level must be"},
        {{"encode", "-l", ""}, "level must be"},
        {{"encode", "-v", "0"}, "version must be a whole number from 1 to 40, not '0'"},
        {{"encode", "--symversion=41"}, "version must be"},
        {{"encode", "-v"}, "'-v' needs a value"},
        {{"encode", "--eci=yes"}, "takes no value"},
        {{"encode", "-k", "--eci"}, "'--eci' (UTF-8) and '-k' (Shift_JIS) contradict each other"},
        {{"encode", "-k", "--byte"}, "'--byte' and '-k' contradict each other"},
        {{"decode", "-l", "M"}, "'-l' is not for decode"},
        {{"decode", "--no-eci"}, "'--no-eci' is not for decode"},
        {{"encode", "--charset", "GB18030", "hi"}, "'--charset' is not for encode"},
        {{"decode", "--charset"}, "'--charset' needs a value"},
        {{"decode", "--charset="}, "needs a character set name"},
        {{"encode", "-S", "hi"}, "'-S' needs the version of its symbols (-v N)"},
        {{"encode", "--strict-version", "hi"}, "'--strict-version' needs a version (-v N)"},
        {{"encode", "--foreground", "12345"}, "colour must be RRGGBB or RRGGBBAA"},
        {{"encode", "--background=1234567"}, "colour must be"},
        {{"encode", "--background", "gg0000"}, "colour must be"},
        {{"encode", "-d", "0"}, "resolution must be"},
        {{"encode", "-t", "utf8x"}, "unknown type 'utf8x'"},
        {{"decode", "-S"}, "'-S' is not for decode"},
    };
    for (const auto& [arguments, reason] : cases) {
        SCOPED_TRACE(joined(arguments));
        cli::Options options;
        std::string error;
        EXPECT_FALSE(cli::parseArguments(arguments, options, error));
        // A substring search, so the wording around the fragment can change without breaking the
        // table.
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    }
}

TEST(Arguments, QrencodeStyleEncodeOptions) {
    // Type names ignore case, and a trailing "i" asks for the inverted picture: "UTF8i" gives Utf8
    // with invert set, just as "-i" would. The rejection table holds the counterpart, "utf8x",
    // where the extra letter is an error.
    const struct {
        std::vector<std::string> arguments;
        OutputType type;
        // The coloured flag records that a colour was given. The default black and white alone
        // leave it false.
        bool invert, structured, strict, coloured;
        // Red, green, blue, alpha. Six digits mean opaque, so "A0b1C2" gets alpha 255, while the
        // eight digits "01020304" give {1, 2, 3, 4}.
        std::array<std::uint8_t, 4> foreground, background;
        // 0 means no resolution was given. It cannot be confused with a request, since "-d 0" is
        // refused.
        int dpi;
    } cases[] = {
        {{"encode", "-t", "SVG"}, OutputType::Svg, false, false, false, false, {0, 0, 0, 255}, {255, 255, 255, 255}, 0},
        {{"encode", "-t", "UTF8i"}, OutputType::Utf8, true, false, false, false, {0, 0, 0, 255}, {255, 255, 255, 255}, 0},
        {{"encode", "-tASCIIi"}, OutputType::Ascii, true, false, false, false, {0, 0, 0, 255}, {255, 255, 255, 255}, 0},
        {{"encode", "--type=Eps"}, OutputType::Eps, false, false, false, false, {0, 0, 0, 255}, {255, 255, 255, 255}, 0},
        {{"encode", "-S", "-v", "3", "--strict-version"}, OutputType::Automatic, false, true, true, false,
         {0, 0, 0, 255}, {255, 255, 255, 255}, 0},
        {{"encode", "--foreground", "A0b1C2", "--background=01020304", "-d300"}, OutputType::Automatic, false, false, false,
         true, {0xa0, 0xb1, 0xc2, 255}, {1, 2, 3, 4}, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.arguments));
        cli::Options options;
        std::string error;
        ASSERT_TRUE(cli::parseArguments(c.arguments, options, error)) << error;
        EXPECT_EQ(options.type, c.type);
        EXPECT_EQ(options.invert, c.invert);
        EXPECT_EQ(options.structured, c.structured);
        EXPECT_EQ(options.strictVersion, c.strict);
        EXPECT_EQ(options.coloured, c.coloured);
        EXPECT_EQ(options.foreground, c.foreground);
        EXPECT_EQ(options.background, c.background);
        EXPECT_EQ(options.dpi, c.dpi);
    }
}

TEST(Arguments, DecodeOptions) {
    // An empty charset means none was given; "--charset=" with nothing after it is an error, so
    // the user cannot produce that state by hand.
    const struct { std::vector<std::string> arguments; std::string charset; bool first, json; } cases[] = {
        {{"decode", "--charset", "Shift_JIS", "a.png"}, "Shift_JIS", false, false},
        {{"decode", "--charset=GB18030", "--first", "a.png"}, "GB18030", true, false},
        {{"decode", "--json", "--first", "a.png"}, "", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.arguments));
        cli::Options options;
        std::string error;
        ASSERT_TRUE(cli::parseArguments(c.arguments, options, error)) << error;
        EXPECT_EQ(options.charset, c.charset);
        EXPECT_EQ(options.first, c.first);
        EXPECT_EQ(options.json, c.json);
        // Every row ends in the same operand. That it stands alone also shows that "Shift_JIS" was
        // consumed as the value of --charset and not left over as a file name.
        EXPECT_EQ(options.operands, std::vector<std::string>{"a.png"});
    }
    // JSON and raw output exclude each other in whichever order they come, and --first is for
    // decode alone.
    const std::vector<std::string> bad[] = {{"decode", "--json", "-r"}, {"decode", "--raw", "--json"}, {"encode", "--first"}};
    for (const auto& arguments : bad) {
        SCOPED_TRACE(joined(arguments));
        cli::Options options;
        std::string error;
        EXPECT_FALSE(cli::parseArguments(arguments, options, error));
    }
}

TEST(DecodeOutput, Base64JsonAndMissingParts) {
    // Input lengths of one, two and three bytes cover both paddings and none. The bytes ff 00 fe
    // split into the six-bit values 63, 48, 3 and 62, so this row reaches '/' and '+', the last
    // two characters of the alphabet. Its explicit length keeps the zero byte in the string.
    const std::pair<std::string, std::string> encoded[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {std::string("\xff\x00\xfe", 3), "/wD+"}, {"foobar", "Zm9vYmFy"}};
    for (const auto& [bytes, text] : encoded) EXPECT_EQ(cli::base64(bytes), text) << text;
    EXPECT_EQ(cli::jsonString("a\"b\\c\nd\te\x1b\x7f\xc2\x9b \xc3\xa9"), "\"a\\\"b\\\\c\\nd\\u0009e\\u001B\\u007F\\u009B \xc3\xa9\"");
    // Whatever is not well-formed UTF-8 becomes U+FFFD, a byte at a time, so any JSON reader parses it.
    const std::pair<std::string, std::string> sanitised[] = {
        {"\xff", "\\uFFFD"},                                  // never a UTF-8 byte
        {"\xc0\xaf", "\\uFFFD\\uFFFD"},                        // overlong "/"
        {"\xed\xa0\x80", "\\uFFFD\\uFFFD\\uFFFD"},              // a surrogate
        {"\xf4\x90\x80\x80", "\\uFFFD\\uFFFD\\uFFFD\\uFFFD"},    // past U+10FFFF
        {"\xf8\x88\x80\x80\x80", "\\uFFFD\\uFFFD\\uFFFD\\uFFFD\\uFFFD"},  // a five-byte form
        {"a\xe4\xb8", "a\\uFFFD\\uFFFD"},                      // cut short
        {"\xf0\x9f\x98\x80\xe4\xb8\x96", "\xf0\x9f\x98\x80\xe4\xb8\x96"},  // well formed: kept
    };
    // The count of replacements equals the count of bad bytes: the cut "\xe4\xb8" after the "a"
    // gives two, not one for the whole broken character.
    for (const auto& [bytes, escaped] : sanitised) EXPECT_EQ(cli::jsonString(bytes), "\"" + escaped + "\"") << escaped;
    // Parts are counted from 0 in the data and from 1 in the message, so index 1 of 3 reads "part
    // 2 of 3". Several missing parts switch to the plural and put "and" before the last.
    EXPECT_EQ(cli::describeMissing({3, 0, {1}, false, {}}), "structured append: part 2 of 3 missing");
    EXPECT_EQ(cli::describeMissing({5, 0, {0, 2, 4}, false, {}}), "structured append: parts 1, 3 and 5 of 5 missing");
}

TEST(Arguments, TypeFromFileName) {
    // The extension is matched without regard to case, and .txt stands for the UTF-8 picture. An
    // extension with no matching type gives Automatic rather than an error.
    EXPECT_EQ(cli::typeFromFileName("a/b.PNG"), OutputType::Png);
    EXPECT_EQ(cli::typeFromFileName("b.svg"), OutputType::Svg);
    EXPECT_EQ(cli::typeFromFileName("b.txt"), OutputType::Utf8);
    EXPECT_EQ(cli::typeFromFileName("b.gif"), OutputType::Automatic);
    // A dot in a directory name is not an extension; the last path component decides.
    EXPECT_EQ(cli::typeFromFileName("dir.png/file"), OutputType::Automatic);
}

// ---- terminal escaping ----

TEST(TerminalEscape, ControlsAndBadBytesAreShownEscaped) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain text", "plain text"},
        {"tab\tand\nnewline stay", "tab\tand\nnewline stay"},
        {"\x1b[31mred\x1b[0m", "\\x1B[31mred\\x1B[0m"},
        {std::string("nul\0bell\a", 9), "nul\\x00bell\\x07"},
        {"cr\rdel\x7f", "cr\\x0Ddel\\x7F"},
        {"\xc2\x9b" "2J", "\\u009B2J"},          // C1 CSI as UTF-8
        {"\xc2\x80\xc2\x9f", "\\u0080\\u009F"},  // both ends of C1
        {"\xc2\xa0\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80", "\xc2\xa0\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80"},
        {"\x9b" "2J", "\\x9B2J"},                 // bare C1 byte, CSI on a Latin-1 terminal
        {"\xff\xfe", "\\xFF\\xFE"},
        {"cut \xe6\x97", "cut \\xE6\\x97"},
        {"\xc0\xaf", "\\xC0\\xAF"},               // overlong
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},      // surrogate
        {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // past U+10FFFF
        {"\xe2\x82", "\\xE2\\x82"},
    };
    for (const auto& [input, expected] : cases) {
        // The expected text labels the row, since it is printable; the raw input could send its
        // control sequences to the terminal running the test.
        SCOPED_TRACE(expected);
        EXPECT_EQ(cli::escapeForTerminal(input), expected);
    }
}

// ---- PGM/PPM ----

std::vector<int> greyOf(const cli::BgrxImage& image) {
    std::vector<int> grey;
    // Four bytes a pixel: blue, green, red and a fourth that is not looked at.
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        // The three colour bytes must agree, so the first can stand for the pixel in the list
        // returned. A difference is recorded as a failure but does not stop the loop.
        EXPECT_EQ(image.pixels[i], image.pixels[i + 1]);
        EXPECT_EQ(image.pixels[i], image.pixels[i + 2]);
        grey.push_back(image.pixels[i]);
    }
    return grey;
}

TEST(Pnm, ReadsEveryVariant) {
    // Samples are scaled to 0..255 by the file's maximum: with 15, a sample of 5 becomes 5 * 255 /
    // 15 = 85. Above 255 a sample takes two bytes, high byte first, and the result is rounded:
    // 0x8000 of 65535 is about 127.5 and gives 128. The binary files carry an explicit length,
    // because a zero byte would otherwise end the string early.
    const struct { std::string file; int width, height; std::vector<int> grey; } cases[] = {
        {std::string("P5\n2 1\n255\n\x00\xff", 13), 2, 1, {0, 255}},
        {"P2\n# comment\n2 2\n# another\n15\n0 15\n5 10\n", 2, 2, {0, 255, 85, 170}},
        {std::string("P5 2 1 65535\n\xff\xff\x80\x00", 17), 2, 1, {255, 128}},
        {"P2 3 1 1 0 1 1", 3, 1, {0, 255, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.substr(0, 8));
        cli::BgrxImage image;
        std::string error;
        ASSERT_TRUE(cli::loadImage(c.file, image, error)) << error;
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(greyOf(image), c.grey);
    }
    // The same pixel in binary and in text form. The file holds red, green, blue as 10, 20, 30,
    // and the image stores them the other way round.
    for (const std::string& file : {std::string("P6 1 1 255\n\x0a\x14\x1e"), std::string("P3 1 1 255 10 20 30")}) {
        cli::BgrxImage image;
        std::string error;
        ASSERT_TRUE(cli::loadImage(file, image, error)) << error;
        // Asserted, not merely expected, because the lines below index into the pixels.
        ASSERT_EQ(image.pixels.size(), 4u);
        EXPECT_EQ(image.pixels[0], 30);  // blue
        EXPECT_EQ(image.pixels[1], 20);
        EXPECT_EQ(image.pixels[2], 10);
    }
}

TEST(Pnm, RejectsDamagedOrAbsurdFiles) {
    // The size is judged from the header: the rows with huge dimensions carry no samples at all,
    // yet must report "too large" and not "truncated". A width with too many digits is a bad
    // number instead. In "P2 2 1 10 5 11" the second sample, 11, exceeds the declared maximum of
    // 10.
    const std::pair<std::string, const char*> cases[] = {
        {"P5\n", "truncated"},
        {"P5 2 2 255\n\x01", "truncated"},
        {"P6 2 1 255\n\x01\x02\x03", "truncated"},
        {"P3 1 1 255 1 2", "truncated"},
        {"P5 0 5 255\n", "no pixels"},
        {"P5 30000 30000 255\n", "too large"},
        {"P5 20000 20000 255\n", "too large"},
        {"P6 99999999999999 1 255\n", "bad width or height"},
        {"P5 x 1 255\n", "bad width or height"},
        {"P5 2 1 0\n\x00\x00", "bad maximum value"},
        {"P5 2 1 70000\n\x00\x00", "bad maximum value"},
        {"P5 2 1 255x\x00\x00", "bad header"},
        {"P2 2 1 10 5 11", "above the maximum"},
        {"P2 2 1 10 5 x", "bad sample"},
        {"", "empty input"},
        {"GIF89a", "corrupt GIF: "},
        {"BM", "not a PNG, JPEG, GIF, WebP, BMP, TIFF, PGM or PPM image"},
        {"P4 1 1 \x80", "not a PNG, JPEG, GIF, WebP, BMP, TIFF, PGM or PPM image"},
    };
    for (const auto& [file, reason] : cases) {
        SCOPED_TRACE(file.substr(0, 12));
        cli::BgrxImage image;
        std::string error;
        EXPECT_FALSE(cli::loadImage(file, image, error));
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    }
}

// The decoder reads PGM and PPM straight to grey: the same levels as through 32-bit pixels,
// and the same refusals.

// Reading straight to grey gives what reading in colour and converting gives, errors alike.
void expectGreyAsFromColour(const std::string& file) {
    cli::BgrxImage image;
    std::string colourError, greyError;
    // The result is kept and not asserted, because damaged files come through here too; the grey
    // reading then has to fail with the same message.
    const bool colourRead = cli::loadImage(file, image, colourError);
    qr::GrayImage grey;
    EXPECT_EQ(cli::loadGrayImage(file, grey, greyError), colourRead);
    EXPECT_EQ(greyError, colourError);
    // This comparison also runs after a refusal, so a refused file must leave the grey image with
    // the size and pixels that converting the refused colour image gives.
    const qr::GrayImage expected = qr::grayFromBgrx(image.pixels.data(), image.width, image.height);
    EXPECT_EQ(grey.width, expected.width);
    EXPECT_EQ(grey.height, expected.height);
    EXPECT_EQ(grey.pixels, expected.pixels);
}

TEST(Pnm, GreyReadingMatchesTheColourReading) {
    // The sample counts follow from the headers: 300 * 2 grey bytes, 300 samples of two bytes
    // since 1000 is above 255, and 100 * 2 pixels of three bytes.
    std::string wide = "P5 300 2 255\n", deep = "P5 300 1 1000\n", colour = "P6 100 2 255\n";
    // 7 has no factor in common with 256, so any 256 samples in a row hold every grey level once.
    for (int i = 0; i < 600; ++i) wide += static_cast<char>(i * 7 % 256);
    // Taking the remainder by 1001 keeps samples within the maximum of 1000. For i = 76 the sample
    // is 988, written as the bytes 3 and 220 (3 * 256 + 220).
    for (int i = 0; i < 300; ++i) deep += std::string{static_cast<char>(i * 13 % 1001 >> 8), static_cast<char>(i * 13 % 1001 & 255)};
    for (int i = 0; i < 600; ++i) colour += static_cast<char>(i * 11 % 256);
    // Readable files first, then the damaged and oversized ones, for which both readings must give
    // the same error.
    const std::string files[] = {
        wide, deep, colour,
        std::string("P5\n2 1\n255\n\x00\xff", 13), "P2\n# comment\n2 2\n15\n0 15\n5 10\n",
        std::string("P5 2 1 65535\n\xff\xff\x80\x00", 17), "P3 2 1 7 1 2 3 7 0 5",
        std::string("P6 1 1 200\n\x0a\x14\x1e"),
        "P5 2 2 255\n\x01", "P2 2 1 10 5 11", "P3 1 1 255 1 2", "P5 20000 20000 255\n", "P5 2 1 255x\x00\x00",
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file.substr(0, 14));
        expectGreyAsFromColour(file);
    }
}

#if defined(TESMO_GIF_SONAME)
// The rarer codecs' libraries are loaded when needed: one that is missing, or lacks a function,
// gives an error naming it and no function to call.
TEST(SharedLibrary, NamesWhatIsMissing) {
    void (*function)(void*) = nullptr;
    std::string error;
    cli::SharedLibrary absent;
    EXPECT_FALSE(absent.open("libtesmo-absent.so.0", error));
    EXPECT_NE(error.find("libtesmo-absent.so.0 cannot be loaded"), std::string::npos) << error;
    EXPECT_FALSE(absent.find("free", function, error));  // not the program's own free
    EXPECT_EQ(function, nullptr);
    EXPECT_NE(error.find("has no free"), std::string::npos) << error;

    cli::SharedLibrary gif;
    ASSERT_TRUE(gif.open(TESMO_GIF_SONAME, error)) << error;
    EXPECT_TRUE(gif.find("DGifCloseFile", function, error));
    EXPECT_NE(function, nullptr);
    // The pointer still holds DGifCloseFile from the lookup above, so finding it null afterwards
    // proves that a failed lookup clears it and leaves nothing stale to call.
    EXPECT_FALSE(gif.find("DGifTesmoAbsent", function, error));
    EXPECT_EQ(function, nullptr);
    EXPECT_NE(error.find(TESMO_GIF_SONAME " has no DGifTesmoAbsent"), std::string::npos) << error;
}
#endif

// ---- PNG through the platform's codec ----

qr::QrSymbol symbolOf(const std::string& text) {
    qr::QrSymbol symbol;
    // EXPECT and not ASSERT, since googletest's fatal checks work only in functions returning
    // void. After a failure the caller still gets the symbol.
    EXPECT_TRUE(qr::encodeText(symbol, text));
    return symbol;
}

// The symbol with its quiet zone, 1 dark.
clitest::Cells paddedModules(const qr::QrSymbol& symbol, int margin) {
    // The margin counts on both sides: a symbol of 21 modules with a margin of 4 gives 29 rows,
    // and its top left module lands in row 4, column 4.
    const int n = symbol.side + 2 * margin;
    clitest::Cells rows(static_cast<std::size_t>(n), std::vector<std::uint8_t>(static_cast<std::size_t>(n), 0));
    for (int r = 0; r < symbol.side; ++r)
        for (int c = 0; c < symbol.side; ++c)
            rows[static_cast<std::size_t>(r + margin)][static_cast<std::size_t>(c + margin)] =
                symbol.modules[static_cast<std::size_t>(r * symbol.side + c)];
    return rows;
}

// A failed rendering is recorded and the string is returned all the same, so a caller that cuts or
// indexes the file has to check its size first.
std::string makePng(const std::string& text, int moduleSize, int margin) {
    std::string png, error;
    EXPECT_TRUE(cli::renderPng(symbolOf(text), moduleSize, margin, {}, 0, png, error)) << error;
    return png;
}

TEST(PngCodec, WritesAndReadsBackEveryPixel) {
    // Without a margin the outermost pixels belong to modules, so an error at the picture's edge
    // cannot hide in a light border.
    for (const int margin : {0, 3}) {
        SCOPED_TRACE(margin);
        const qr::QrSymbol symbol = symbolOf("pixel check");
        const clitest::Cells expected = paddedModules(symbol, margin);
        std::string png, error;
        ASSERT_TRUE(cli::renderPng(symbol, 3, margin, {}, 0, png, error)) << error;
        cli::BgrxImage image;
        ASSERT_TRUE(cli::loadImage(png, image, error)) << error;
        const int side = (symbol.side + 2 * margin) * 3;
        // The size has to be right before the loop below, which computes its index from side and
        // would otherwise run past the end of grey.
        ASSERT_EQ(image.width, side);
        ASSERT_EQ(image.height, side);
        const std::vector<int> grey = greyOf(image);
        // Mismatches are counted and checked once, so a broken picture gives one failure instead
        // of one for each pixel.
        int wrong = 0;
        // Dividing by the module size of 3 maps a pixel back to its module: pixels 0 to 2 belong
        // to module 0, 3 to 5 to module 1. Dark modules must be exactly 0 and light ones exactly
        // 255.
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                wrong += grey[static_cast<std::size_t>(y * side + x)] != (expected[y / 3][x / 3] ? 0 : 255);
        EXPECT_EQ(wrong, 0);
    }
}

TEST(PngCodec, RefusesPicturesPastTheLimit) {
    // Lower-case letters need byte mode, where version 39 holds at most 2809 bytes and version 40
    // holds 2953 at level L. So 2900 of them force the largest symbol.
    std::string png, error;
    // Version 40 is 177 modules: with the margin 185, times 109 pixels is 20165.
    EXPECT_FALSE(cli::renderPng(symbolOf(std::string(2900, 'a')), 109, 4, {}, 0, png, error));
    // The message gives the side the picture would have had, so the multiplication is checked
    // along with the refusal.
    EXPECT_NE(error.find("20165 pixels"), std::string::npos) << error;
}

#if !defined(_WIN32)
// A PNG of the given layout through libpng's own writer; colours are a ramp over every sample.
std::string libpngFile(png_uint_32 format, int width, int height, const std::vector<png_color_8>& palette = {}) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = format;
    std::vector<std::uint8_t> colours;
    for (const png_color_8& c : palette) colours.insert(colours.end(), {c.red, c.green, c.blue, c.alpha});
    if (!palette.empty()) image.colormap_entries = static_cast<png_uint_32>(palette.size());
    // With a palette there is one index a pixel. Otherwise the image size in bytes is divided by
    // the bytes of a component: RGB at 301 by 7 gives 6321 samples, and linear RGB with alpha at
    // 11 by 6 gives 528 / 2 = 264.
    const std::size_t samples = palette.empty() ? PNG_IMAGE_SIZE(image) / PNG_IMAGE_PIXEL_COMPONENT_SIZE(image.format) : std::size_t(width) * height;
    std::vector<std::uint16_t> wide(samples);
    std::vector<std::uint8_t> narrow(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        wide[i] = static_cast<std::uint16_t>(i * 2654435761u >> 7);
        // The remainder by the palette size keeps every index inside the colour map.
        narrow[i] = static_cast<std::uint8_t>(palette.empty() ? i * 37 % 256 : i % palette.size());
    }
    // Linear formats take 16-bit components and the others 8-bit ones, so the buffer has to follow
    // the format flag.
    const void* pixels = (format & PNG_FORMAT_FLAG_LINEAR) ? static_cast<const void*>(wide.data()) : narrow.data();
    png_alloc_size_t size = 0;
    // With no memory given, libpng only reports the size needed; the second call writes the file.
    // A failure of either returns an empty string, which the test catches by its size check.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, colours.empty() ? nullptr : colours.data())) return {};
    std::string png(size, '\0');
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, pixels, 0, colours.empty() ? nullptr : colours.data())) return {};
    png.resize(size);
    return png;
}

// The decoder reads PNG row by row to grey: the same levels as through 32-bit pixels, with
// transparency on white, and the same refusals of damaged files.
TEST(PngCodec, GreyReadingMatchesTheColourReading) {
    const std::vector<png_color_8> palette = {{255, 0, 0, 255, 0}, {0, 0, 0, 0, 0}, {9, 200, 90, 128, 0}, {0, 0, 0, 255, 0}};
    // Kept in a variable because the two truncated files at the end of the list are cut from it.
    const std::string rgb = libpngFile(PNG_FORMAT_RGB, 301, 7);
    const std::string files[] = {
        rgb, libpngFile(PNG_FORMAT_GRAY, 64, 5), libpngFile(PNG_FORMAT_RGBA, 33, 9), libpngFile(PNG_FORMAT_GA, 17, 3),
        libpngFile(PNG_FORMAT_LINEAR_Y, 20, 4), libpngFile(PNG_FORMAT_LINEAR_RGB_ALPHA, 11, 6),
        libpngFile(PNG_FORMAT_RGBA_COLORMAP, 40, 10, palette), rgb.substr(0, rgb.size() / 2), rgb.substr(0, 60),
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file.size());
        // The signature and the IHDR chunk take 8 + 25 = 33 bytes. Without this check an empty
        // file from a failed writer would be refused by both readings alike, and the comparison
        // would pass having tested nothing.
        ASSERT_GT(file.size(), 33u);
        expectGreyAsFromColour(file);
    }
}

// A JPEG through libjpeg's own encoder: samples a ramp over every component.
std::string libjpegFile(J_COLOR_SPACE space, int components, int width, int height, bool progressive, bool adobe = true) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error handler has to be in place before the compressor is created, since creating it can
    // already report errors. The standard handler ends the process on a fatal error.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // As out is null, libjpeg allocates the buffer and enlarges it as needed. The memory belongs
    // to this function, which releases it with free.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = space;
    // The defaults depend on the input colour space, so that comes first. They also set the Adobe
    // marker and the scan layout, so the two overrides below have to come after.
    jpeg_set_defaults(&info);
    info.write_Adobe_marker = adobe;
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width * components));
    for (int y = 0; y < height; ++y) {
        // Each line starts 101 further along the ramp, so rows differ and one read twice or
        // skipped would show: sample 0 is 0 in the first row and 101 in the second.
        for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<JSAMPLE>((i * 37 + static_cast<std::size_t>(y) * 101) % 256);
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The pointer and size are final only once compression has finished, and the bytes are copied
    // before the buffer is freed.
    std::string jpeg(reinterpret_cast<const char*>(out), size);
    std::free(out);
    return jpeg;
}

// The decoder reads JPEG row by row to grey: the same levels as through 32-bit pixels, CMYK
// as the colour reading takes it (inverted where Adobe wrote it), the same refusals.
TEST(JpegCodec, GreyReadingMatchesTheColourReading) {
    const std::string colour = libjpegFile(JCS_RGB, 3, 53, 19, false);
    const std::string files[] = {
        colour, libjpegFile(JCS_RGB, 3, 40, 33, true), libjpegFile(JCS_GRAYSCALE, 1, 31, 7, false),
        libjpegFile(JCS_CMYK, 4, 17, 9, false, true), libjpegFile(JCS_CMYK, 4, 17, 9, false, false),
        colour.substr(0, colour.size() / 2), colour.substr(0, 40),
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file.size());
        // As with PNG, an empty file would fail both readings in the same way and pass unnoticed.
        ASSERT_GT(file.size(), 20u);
        expectGreyAsFromColour(file);
    }
}
#endif

// The checksum PNG asks for, computed bit by bit with the reflected polynomial: it starts with all
// bits set and is inverted at the end. For the four letters of "IEND" it gives 0xAE426082.
std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t crc = 0xffffffffu;
    // The bytes must be unsigned: a negative char would be sign-extended and would disturb the
    // upper 24 bits as well.
    for (const unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xedb88320u : crc >> 1;
    }
    return ~crc;
}

std::string bigEndian(std::uint32_t value) {
    // Each cast keeps the low eight bits of the shifted value, so 100000 (0x186A0) becomes the
    // bytes 00 01 86 A0.
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

std::string pngChunk(const std::string& type, const std::string& data) {
    // The length counts the data alone, while the checksum covers type and data but not the
    // length.
    return bigEndian(static_cast<std::uint32_t>(data.size())) + type + data + bigEndian(crc32(type + data));
}

// A well-formed header announcing a huge picture, with a little image data behind it.
std::string pngWithHeader(std::uint32_t width, std::uint32_t height) {
    const std::string header = bigEndian(width) + bigEndian(height) + std::string("\x08\x00\x00\x00\x00", 5);
    // All checksums are right, so a reader cannot refuse the file for a damaged chunk; the
    // announced size is the reason that remains.
    return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
           pngChunk("IDAT", std::string("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9)) + pngChunk("IEND", "");
}

TEST(PngCodec, RejectsDamagedAndAbsurdFiles) {
    const std::string png = makePng("damage", 4, 4);
    ASSERT_GT(png.size(), 100u);
    std::string flipped = png;
    flipped[png.size() / 2] = static_cast<char>(flipped[png.size() / 2] ^ 0x55);  // inside IDAT: CRC fails
    // The cuts fall after the signature, just past the header chunk, in the middle, and 20 bytes
    // before the end, which removes the 12-byte IEND and reaches into the chunk before it. The
    // picture of 20001 by 1 has so few pixels that only a limit on the side can refuse it.
    const std::pair<std::string, const char*> cases[] = {
        {png.substr(0, 8), "PNG"},
        {png.substr(0, 40), "PNG"},
        {png.substr(0, png.size() / 2), "PNG"},
        {png.substr(0, png.size() - 20), "PNG"},
        {flipped, "PNG"},
        {pngWithHeader(100000, 100000), "too large"},
        {pngWithHeader(15000, 15000), "too large"},
        {pngWithHeader(20001, 1), "too large"},
    };
    for (const auto& [file, reason] : cases) {
        SCOPED_TRACE(std::to_string(file.size()) + " bytes");
        cli::BgrxImage image;
        std::string error;
        EXPECT_FALSE(cli::loadImage(file, image, error));
        EXPECT_NE(error.find(reason), std::string::npos) << error;
        // A refused file must leave no half-read pixels that a caller might go on to use.
        EXPECT_TRUE(image.pixels.empty());
    }
}

// ---- text and SVG pictures ----

TEST(TextPictures, Utf8AndAnsiShowEveryModule) {
    // The two lengths lead to symbols of different size.
    for (const std::string& text : {std::string("a"), std::string(100, 'x')}) {
        for (const int margin : {0, 1, 4}) {
            SCOPED_TRACE(std::to_string(text.size()) + " bytes, margin " + std::to_string(margin));
            const qr::QrSymbol symbol = symbolOf(text);
            const clitest::Cells expected = paddedModules(symbol, margin);
            const std::size_t n = expected.size();  // odd: the last line has a lower half of background
            for (const bool invert : {false, true}) {
                clitest::Cells shown;
                ASSERT_TRUE(clitest::readUtf8Picture(cli::renderUtf8(symbol, margin, invert), invert, shown));
                // A line of text shows two rows of modules, so an odd n fills (n + 1) / 2 lines
                // and reads back as n + 1 rows: 29 rows take 15 lines, which read as 30.
                ASSERT_EQ(shown.size(), n + 1);
                EXPECT_EQ(clitest::Cells(shown.begin(), shown.begin() + static_cast<long>(n)), expected);
                // The spare half row is bare terminal background, which the reader takes for dark,
                // or for light when the picture is inverted.
                EXPECT_EQ(shown[n], std::vector<std::uint8_t>(n, invert ? 0 : 1));  // blank
            }
            clitest::Cells shown;
            ASSERT_TRUE(clitest::readAnsiPicture(cli::renderAnsi(symbol, margin), shown));
            ASSERT_EQ(shown.size(), n + 1);
            EXPECT_EQ(clitest::Cells(shown.begin(), shown.begin() + static_cast<long>(n)), expected);
            // Here the spare row reads as 2, a value that no module has, so it was printed as
            // neither dark nor light.
            EXPECT_EQ(shown[n], std::vector<std::uint8_t>(n, 2));
        }
    }
}

TEST(SvgPicture, OnePathOfExactlyTheDarkModules) {
    const qr::QrSymbol symbol = symbolOf("svg modules");
    const int margin = 2;
    const std::string svg = cli::renderSvg(symbol, 5, margin);
    const int n = symbol.side + 2 * margin;
    // The width is in pixels and the viewBox in modules, so path coordinates can be whole module
    // numbers whatever the scale.
    EXPECT_NE(svg.find("width=\"" + std::to_string(n * 5) + "\""), std::string::npos);
    EXPECT_NE(svg.find("viewBox=\"0 0 " + std::to_string(n) + " " + std::to_string(n) + "\""), std::string::npos);
    const std::size_t first = svg.find("<path");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(svg.find("<path", first + 1), std::string::npos);

    // The match refers to positions inside svg, which outlives it; the regex itself is not needed
    // afterwards. The space before d in the pattern keeps it from matching the end of a longer
    // attribute name.
    const std::smatch data = [&] {
        std::smatch m;
        std::regex_search(svg, m, std::regex(" d=\"([^\"]*)\""));
        return m;
    }();
    // The whole match and one group; a search that finds nothing leaves the size at 0.
    ASSERT_EQ(data.size(), 2u);
    const std::string d = data[1];
    clitest::Cells drawn(static_cast<std::size_t>(n), std::vector<std::uint8_t>(static_cast<std::size_t>(n), 0));
    // One horizontal run of dark modules: start at x y, go right by the width, down one, back by
    // the width, close. With a margin of 2, the top edge of the upper left finder pattern is "M2
    // 2h7v1h-7z".
    const std::regex run("M(\\d+) (\\d+)h(\\d+)v1h-(\\d+)z");
    std::size_t covered = 0;
    for (auto it = std::sregex_iterator(d.begin(), d.end(), run); it != std::sregex_iterator(); ++it) {
        const int x = std::stoi((*it)[1]), y = std::stoi((*it)[2]), w = std::stoi((*it)[3]);
        // The way back must be as long as the way out, or the shape would not be a rectangle.
        ASSERT_EQ(w, std::stoi((*it)[4]));
        for (int c = x; c < x + w; ++c) {
            ASSERT_LT(c, n);
            EXPECT_EQ(drawn[static_cast<std::size_t>(y)][static_cast<std::size_t>(c)], 0) << "drawn twice";
            drawn[static_cast<std::size_t>(y)][static_cast<std::size_t>(c)] = 1;
        }
        // The iterator silently skips text that matches no run. Adding up the matched lengths
        // exposes such gaps, since the sum reaches the length of the path only if runs fill it
        // completely.
        covered += static_cast<std::size_t>(it->length());
    }
    EXPECT_EQ(covered, d.size()) << "path holds something other than runs";
    // Together with the overlap check above, this shows that each dark module is drawn once and no
    // light one is covered.
    EXPECT_EQ(drawn, paddedModules(symbol, margin));
}

}  // namespace
