// tesmo-cli as a user runs it: files, pipes, terminals, several inputs, bad inputs and
// failing outputs, with zbarimg as an independent reader of what encode writes.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>

#include "qr/encode/data_codewords.h"
#include "qr/encode/encode.h"
#include "qr/encode/segments.h"
#include "tests/cli/text_picture.h"
#include "tests/support/test_image.h"

namespace {

namespace fs = std::filesystem;

// Makes one shell word of any text. Between single quotes the shell takes all characters literally
// but the quote itself, so a quote closes the word, adds an escaped quote and opens the word
// again: it's becomes 'it'\''s'. Empty text gives '', which still counts as an argument. The
// result can be quoted once more, as runOnTerminal does with a whole command. Bytes that a command
// line cannot carry, such as NUL, go through files instead.
std::string quote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Quoted already, so it is pasted into commands as it stands. A second quote() is right only where
// a complete command becomes an argument of another program.
const std::string cli = quote(TESMO_CLI);

// A small address space shows that refusals come before allocation; AddressSanitizer needs
// terabytes of address space for itself, so there the messages have to show it alone.
#if defined(__SANITIZE_ADDRESS__)
const std::string smallAddressSpace;
#else
// The unit is KiB, so this is 256 MiB, while 60000 x 60000 pixels of four bytes would need over 14
// GB. The text goes in front of a command, and since run() puts the command in a subshell, the
// limit ends with it.
const std::string smallAddressSpace = "ulimit -v 262144; ";
#endif

// A file that cannot be opened gives an empty string and no error. Where that could pass for a
// result, the tests first check the size or the existence of the file.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces what the file held. The stream is closed on return, so a command started next sees all
// the bytes. A failed write is not reported here and shows only in what the later commands do.
void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Outcome {
    // Stays -1 when runMeasured cannot start its child or wait for it, and is set to -1 when a
    // signal ended the child. None of the tests expects that value, so a crash cannot pass for a
    // refusal.
    int exit = -1;
    std::string out, err;
};

// Gives each test a directory of its own and runs the commands inside it. A file is therefore
// plain "x.png" in a command but dir / "x.png" in the C++ code. The helpers build pictures, start
// tesmo-cli and the outside tools, and hand back exit status, stdout and stderr for the test to
// compare.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The name is that of the test without its suite, so a second test of the same name using
        // the same scratch directory would share the folder and delete its files.
        dir = fs::path(qrtest::scratchDirectory()) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A failed run leaves its files behind. Without this an old output could satisfy a check
        // in the next run although the command wrote nothing.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // After a failure the directory stays, so that the pictures and the captured stderr can be
        // looked at.
        if (!HasFailure()) fs::remove_all(dir);
    }

    // Runs a shell command in the test's directory; stderr is kept apart from stdout.
    Outcome run(const std::string& command) const {
        Outcome result;
        const fs::path errors = dir / ".stderr";
        // The parentheses make the redirection cover the whole command, with its pipes, lists and
        // ulimit. The status is that of the last command in it: for "a | b" it is b's, and a
        // failure of a shows only in stderr or in the output. The file .stderr lies in the test's
        // own directory, so checks that list that directory have to allow for it.
        result.out = qrtest::runCommand("cd " + quote(dir.string()) + " && ( " + command + " ) 2>" + quote(errors.string()),
                                        result.exit);
        result.err = readFile(errors);
        return result;
    }

    // Runs a command on a pseudo-terminal; the terminal turns "\n" into "\r\n".
    Outcome runOnTerminal(const std::string& command) const {
        // script runs the command on a new terminal: -c gives the command, -e passes on its exit
        // status, -q drops script's own messages, and the record goes to /dev/null. A terminal has
        // one output, so the command's stdout and stderr both arrive in out. Tests of error
        // messages on a terminal therefore look there and not in err.
        return run(quote(SCRIPT_COMMAND) + " -qec " + quote(command) + " /dev/null </dev/null");
    }

    // What zbarimg reads in an image file, or "" when it reads nothing.
    std::string zbar(const std::string& file) const {
        Outcome r = run(quote(ZBARIMG) + " -q --raw " + quote(file));
        // A failed read and an empty payload both give "", so this helper is of use only for
        // symbols that hold text.
        if (r.exit != 0) return "";
        // Takes off the one line end that zbarimg adds. A payload that itself ends in a newline
        // keeps its own.
        if (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
        return r.out;
    }

    // The arguments go to the shell unquoted, so one string can hold several words, and the caller
    // quotes what needs it. A failure here ends only this helper, not the test that called it: the
    // test goes on and will probably fail again on the file that was not made, so the first
    // message is the one to read.
    void convert(const std::string& arguments) const {
        const Outcome r = run(quote(CONVERT) + " " + arguments);
        ASSERT_EQ(r.exit, 0) << arguments << "\n" << r.err;
    }

    // A clean PGM of the symbol for `text`: 4 pixels a module, 4 modules of quiet zone.
    void writeSymbol(const std::string& text, const std::string& file) const {
        // Uses the library's encoder and not the command "encode", so the decoding tests do not
        // depend on the other half of tesmo-cli. A text in version 1 gives a picture of (21 + 8) *
        // 4 = 116 pixels a side.
        qr::QrSymbol symbol;
        ASSERT_TRUE(qr::encodeText(symbol, text));
        ASSERT_TRUE(qrtest::writePgm((dir / file).string(), qrtest::renderModules(symbol.side, symbol.modules, 4, 4)));
    }

    // A clean PGM of a symbol made here: 4 pixels a module, 4 modules of quiet zone.
    void writePgm(const std::string& file, const qr::QrSymbol& symbol) const {
        ASSERT_TRUE(qrtest::writePgm((dir / file).string(), qrtest::renderModules(symbol.side, symbol.modules, 4, 4)));
    }

    // A text picture drawn as a terminal shows it, background and all, 4 pixels a half cell.
    void writeTextPicture(const clitest::Cells& rows, const std::string& file) const {
        // The width comes from the first row, so all rows must be equally long or the pixels will
        // not match the announced size. An empty picture throws at rows.at(0), which is why the
        // tests assert that the reader succeeded before they call this.
        qrtest::Picture picture;
        picture.width = static_cast<int>(rows.at(0).size()) * 4;
        picture.height = static_cast<int>(rows.size()) * 4;
        for (const auto& row : rows)
            for (int y = 0; y < 4; ++y)
                for (const auto cell : row)
                    for (int x = 0; x < 4; ++x) picture.pixels.push_back(cell == 0 ? 255 : 0);
        ASSERT_TRUE(qrtest::writePgm((dir / file).string(), picture));
    }

    // Runs a command in a child of its own, so that its peak resident memory (KiB) is its
    // own and no other command's; stdout is dropped, stderr kept.
    Outcome runMeasured(const std::string& command, long& peakKilobytes) const {
        Outcome result;
        // The exec turns the shell into the measured program, so the figure is not that of a shell
        // with a child. It also means that the command has to be a single program with its
        // arguments: a pipe or a ulimit in front would not work. The line is built before the
        // fork, which leaves the child nothing to do but execl.
        const std::string line = "cd " + quote(dir.string()) + " && exec " + command + " >/dev/null 2>.stderr";
        const pid_t child = fork();
        if (child == 0) {
            execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
            // Reached only if the shell could not be started. _exit skips the exit handlers and
            // the stdio buffers copied from the test program, which would otherwise print the
            // parent's pending output a second time.
            _exit(127);
        }
        int status = 0;
        struct rusage usage {};
        // The order matters: with a failed fork child is -1, and wait4(-1) would wait for just any
        // child. On either failure the exit status stays -1 and the caller's peak is left as it
        // was.
        if (child < 0 || wait4(child, &status, 0, &usage) != child) return result;
        // WEXITSTATUS has a meaning only after a normal exit. Death by a signal becomes -1, so a
        // crash cannot look like the expected status 2.
        result.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.err = readFile(dir / ".stderr");
        peakKilobytes = usage.ru_maxrss;
        return result;
    }

    // A progressive JPEG of the symbol through cjpeg, with the scans of `script`.
    std::string progressiveJpeg(const std::string& text, const std::string& script) const {
        // The file names are fixed, so a second call in the same test overwrites symbol.pgm,
        // scans.txt and progressive.jpg. Only the returned bytes stay valid.
        writeSymbol(text, "symbol.pgm");
        writeFile(dir / "scans.txt", script);
        const Outcome r = run(quote(CJPEG) + " -scans scans.txt symbol.pgm > progressive.jpg");
        // EXPECT and not ASSERT, since gtest's fatal assertions work only in functions returning
        // void. After a failure the function still returns what the file holds, perhaps nothing.
        EXPECT_EQ(r.exit, 0) << r.err;
        return readFile(dir / "progressive.jpg");
    }

    fs::path dir;
};

// A JPEG file as its markers: each from its 0xFF to the next marker, a scan with its data.
struct JpegSegment {
    unsigned char marker;
    // Half open: begin is the position of the 0xFF and end is one past the last byte. So end -
    // begin is the length for substr, and the end of one segment is the begin of the next.
    std::size_t begin, end;
};

std::vector<JpegSegment> jpegSegments(const std::string& jpeg) {
    std::vector<JpegSegment> segments;
    // char may be signed, and then the byte 0xFF would read as -1 and match none of the marker
    // comparisons below.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(jpeg[i]); };
    // Skips the start-of-image marker, two bytes that carry no length field. The end marker has
    // none either, which is why the loop leaves at 0xD9 before it reads a length.
    std::size_t at = 2;
    // Four bytes must be left, two of marker and two of length. A byte other than 0xFF at this
    // place ends the walk, and the segments found so far are returned.
    while (at + 4 <= jpeg.size() && byte(at) == 0xff) {
        const unsigned char marker = byte(at + 1);
        if (marker == 0xd9) break;
        // The length field counts its own two bytes but not the marker. A length of 17 therefore
        // ends the segment 19 bytes after its 0xFF.
        std::size_t end = at + 2 + (byte(at + 2) << 8 | byte(at + 3));
        // For a scan the length covers only its header, so the end has to be searched for. FF 00
        // is a data byte and FF D0 to FF D7 are restart marks, which the mask 0xF8 maps to D0. FF
        // D9 or FF C4, for example, stop the search. In a file that is cut off the search ends at
        // the last byte.
        if (marker == 0xda)  // entropy-coded data runs to the next marker but a stuffed zero or restart
            while (end + 1 < jpeg.size() && !(byte(end) == 0xff && byte(end + 1) != 0 && (byte(end + 1) & 0xf8) != 0xd0)) ++end;
        segments.push_back({marker, at, end});
        at = end;
    }
    return segments;
}

// The file with its scan number `scan` (from 0) repeated `extra` more times.
std::string repeatScan(const std::string& jpeg, std::size_t scan, int extra) {
    std::vector<JpegSegment> scans;
    for (const auto& s : jpegSegments(jpeg))
        if (s.marker == 0xda) scans.push_back(s);
    // Reports the wrong scan number as a test failure. The at() that follows then throws, so the
    // function does not go on with a scan that is not there.
    EXPECT_LT(scan, scans.size());
    const JpegSegment& s = scans.at(scan);
    std::string copies;
    for (int i = 0; i < extra; ++i) copies += jpeg.substr(s.begin, s.end - s.begin);
    // The copies go right behind the original, and the tables ahead of it stay in force for them.
    // Each copy holds the scan's header and its data. With two scans in the file, scan 1 and extra
    // 98 give 100 scans.
    return jpeg.substr(0, s.end) + copies + jpeg.substr(s.end);
}

// The file's headers announcing side x side pixels, then its first scan header and the end:
// no image data at all.
std::string headerOnly(const std::string& jpeg, int side) {
    // Starts with the two bytes of the start marker, which jpegSegments does not list. The
    // segments are then copied one by one, and the function returns at the first scan header.
    std::string out = jpeg.substr(0, 2);
    for (const auto& s : jpegSegments(jpeg)) {
        std::string segment = jpeg.substr(s.begin, s.end - s.begin);
        if (s.marker == 0xc0 || s.marker == 0xc2) {
            // In a frame header the marker takes bytes 0 and 1, the length 2 and 3 and the
            // precision byte 4. The height follows at 5 and the width at 7, two bytes each with
            // the high one first: 11585 is stored as 2D 41. Only the baseline and the progressive
            // frame headers are changed, the two kinds that the tests make.
            for (std::size_t at : {std::size_t{5}, std::size_t{7}}) {
                segment[at] = static_cast<char>(side >> 8);
                segment[at + 1] = static_cast<char>(side & 0xff);
            }
        }
        if (s.marker == 0xda) {
            const std::size_t length = static_cast<unsigned char>(segment[2]) << 8 | static_cast<unsigned char>(segment[3]);
            // Keeps the marker and the scan header of the announced length, drops the data behind
            // it and closes the file with an end marker. A decoder thus gets a complete set of
            // headers and then no pixels.
            return out + segment.substr(0, 2 + length) + "\xff\xd9";
        }
        out += segment;
    }
    ADD_FAILURE() << "no scan";
    return out;
}

// The literal is split after \x9f because a hexadecimal escape takes in all the hex digits that
// follow, and the e is one. The text has characters of one, two and three bytes, and a question
// mark and an ampersand that the shell would act on if quoting failed.
const std::string sampleText = "Gr\xc3\xbc\xc3\x9f" "e, \xe4\xb8\x96\xe7\x95\x8c \xe2\x9c\x93 https://example.com/?a=1&b=2";

// ---- every output format, read back by tesmo-cli and by zbarimg ----

TEST_F(CliTest, EveryOutputFormatReadsBack) {
    // The kind chooses how the output becomes a picture: PNG is read as it is, SVG is rendered by
    // ImageMagick, and the others are parsed into cells and drawn by writeTextPicture. The
    // inverted kinds differ only in what they tell the reader.
    enum Kind { Png, Svg, Utf8, Utf8Inverted, Ansi, Ascii, AsciiInverted, Eps };
    const struct { const char* name; std::string command; std::string file; Kind kind; } cases[] = {
        {"png file", "-o out.png", "out.png", Png},
        {"png into a pipe", "| cat > out.png", "out.png", Png},
        {"png, small modules", "-s 3 -m 2 -o out.png", "out.png", Png},
        {"png by type", "-t png -o out.img", "out.img", Png},
        {"svg file", "-o out.svg", "out.svg", Svg},
        {"svg by type", "-t svg > out.svg", "out.svg", Svg},
        {"utf8 file", "-o out.txt", "out.txt", Utf8},
        {"utf8 by type", "-t utf8 > out.txt", "out.txt", Utf8},
        {"utf8 inverted", "-i -t utf8 > out.txt", "out.txt", Utf8Inverted},
        {"ansi", "-t ansi > out.ans", "out.ans", Ansi},
        {"type names in any case", "-t SVG > out.svg", "out.svg", Svg},
        {"utf8i, the inverted style", "-t UTF8i > out.txt", "out.txt", Utf8Inverted},
        {"ascii", "-t ascii > out.txt", "out.txt", Ascii},
        {"ascii inverted", "-t ASCIIi > out.txt", "out.txt", AsciiInverted},
        {"ascii inverted by -i", "-i -t ascii > out.txt", "out.txt", AsciiInverted},
        {"eps file", "-o out.eps", "out.eps", Eps},
        {"eps by type", "-t eps > out.ps", "out.ps", Eps},
        {"coloured png with alpha", "--foreground 20306080 --background ffffa0 -o out.png", "out.png", Png},
    };
    // The command of a case is put behind the text without quotes, so it may hold options, a pipe
    // or a redirection.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Several cases write the same name. Without the removal a command that wrote nothing
        // would pass on the picture of the case before.
        fs::remove(dir / c.file);
        const Outcome encoded = run(cli + " encode " + quote(sampleText) + " " + c.command);
        ASSERT_EQ(encoded.exit, 0) << encoded.err;
        EXPECT_EQ(encoded.err, "");
        std::string image = c.file;
        if (c.kind == Svg) {
            image = "rendered.png";
            convert(quote(c.file) + " " + image);
        } else if (c.kind != Png) {
            clitest::Cells cells;
            const std::string text = readFile(dir / c.file);
            // Fatal, because writeTextPicture needs at least one row. Each reader gets the text
            // exactly as written. For the inverted kinds it is told so, and the cells should then
            // come out the same as for the plain kind.
            ASSERT_TRUE(c.kind == Ansi    ? clitest::readAnsiPicture(text, cells)
                        : c.kind == Eps ? clitest::readEpsPicture(text, cells)
                        : c.kind == Ascii || c.kind == AsciiInverted
                            ? clitest::readAsciiPicture(text, c.kind == AsciiInverted, cells)
                            : clitest::readUtf8Picture(text, c.kind == Utf8Inverted, cells));
            image = "picture.pgm";
            writeTextPicture(cells, image);
        }
        // zbarimg reads first, so the two results tell an error in writing from one in reading: if
        // only the next check fails, the picture was good and decode is the place to look.
        EXPECT_EQ(zbar(image), sampleText);
        const Outcome decoded = run(cli + " decode " + quote(image));
        EXPECT_EQ(decoded.exit, 0) << decoded.err;
        EXPECT_EQ(decoded.out, sampleText + "\n");
    }
}

TEST_F(CliTest, PngHasTheRequestedGeometry) {
    // "hello" is version 1: 21 modules, plus the quiet zone on both sides.
    const struct { std::string options; int side; } cases[] = {{"", (21 + 8) * 10}, {"-s 3 -m 0", 21 * 3}, {"-s 1 -m 10", 41}};
    // With no options a module is 10 pixels and the quiet zone 4 modules on each side, so the side
    // is (21 + 8) * 10 = 290. With "-s 1 -m 10" it is 21 + 20 = 41.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        ASSERT_EQ(run(cli + " encode hello -o g.png " + c.options).exit, 0);
        const std::string png = readFile(dir / "g.png");
        // Makes sure that bytes 16 to 23 exist. They follow the 8 bytes of signature and the
        // length and type of the header chunk, and hold the width and then the height, high byte
        // first.
        ASSERT_GT(png.size(), 24u);
        const auto at = [&](std::size_t i) { return static_cast<unsigned char>(png[i]); };
        EXPECT_EQ(at(16) << 24 | at(17) << 16 | at(18) << 8 | at(19), c.side);
        EXPECT_EQ(at(20) << 24 | at(21) << 16 | at(22) << 8 | at(23), c.side);
    }
}

// ---- pipes and standard input ----

// The chunks of a PNG file by type, each its data.
std::vector<std::pair<std::string, std::string>> pngChunks(const std::string& png) {
    std::vector<std::pair<std::string, std::string>> chunks;
    // Starts behind the 8 bytes of signature. A chunk has 12 bytes besides its data: length, type
    // and checksum. The final chunk has no data and just satisfies the condition. The checksums
    // are not looked at here.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        std::size_t length = 0;
        for (std::size_t i = 0; i < 4; ++i) length = length << 8 | static_cast<unsigned char>(png[at + i]);
        chunks.emplace_back(png.substr(at + 4, 4), png.substr(at + 8, length));
        at += length + 12;
    }
    return chunks;
}

std::string chunkData(const std::string& png, const std::string& type) {
    for (const auto& [name, data] : pngChunks(png))
        if (name == type) return data;
    return "<none>";
}

TEST_F(CliTest, ColoursResolutionAndTheirRefusals) {
    // A palette PNG: index 0 the dark colour, 1 the light one, alpha in tRNS only when asked.
    const struct { const char* name; std::string arguments; std::string palette, alpha, physical; } cases[] = {
        {"black on white is 1-bit grey", "", "<none>", "<none>", "<none>"},
        {"colours", "--foreground 102030 --background F0E0D0", "\x10\x20\x30\xf0\xe0\xd0", "<none>", "<none>"},
        {"alpha", "--foreground 10203080 --background ffffff00", std::string("\x10\x20\x30\xff\xff\xff"),
         std::string("\x80\x00", 2), "<none>"},
        {"300 dpi", "-d 300", "<none>", "<none>", std::string("\x00\x00\x2e\x23\x00\x00\x2e\x23\x01", 9)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = run(cli + " encode hello -o c.png " + c.arguments);
        ASSERT_EQ(r.exit, 0) << r.err;
        const std::string png = readFile(dir / "c.png");
        EXPECT_EQ(chunkData(png, "PLTE"), c.palette);
        // An expected alpha can contain a zero byte, so it is built with an explicit length; from
        // a plain literal the string would end before the zero.
        EXPECT_EQ(chunkData(png, "tRNS"), c.alpha);
        // PNG counts pixels per metre: 300 / 0.0254 is 11811 when rounded, 2E23 in hexadecimal,
        // once for each direction. The closing 1 says that the unit is the metre. Without -d the
        // chunk must be absent.
        EXPECT_EQ(chunkData(png, "pHYs"), c.physical);
        EXPECT_EQ(zbar("c.png"), "hello");
        EXPECT_EQ(run(cli + " decode c.png").out, "hello\n");
    }
    // ImageMagick sees the colours where the modules are: a corner of the quiet zone, a finder's corner.
    ASSERT_EQ(run(cli + " encode hello -o c.png --foreground 10203080 --background f0e0d0").exit, 0);
    // With the defaults the quiet zone is 4 modules of 10 pixels, so (40,40) is the first pixel of
    // the finder pattern and (0,0) is background. The alpha 80 shows as 128 / 255 = 0.501961.
    EXPECT_EQ(run(quote(CONVERT) + " c.png -format '%[pixel:p{0,0}] %[pixel:p{40,40}]' info:").out,
              "srgba(240,224,208,1) srgba(16,32,48,0.501961)");
    EXPECT_EQ(run(quote(CONVERT) + " c.png -format '%x' info:").out, "72");  // ImageMagick's figure for "none"
    ASSERT_EQ(run(cli + " encode hello -o d.png -d 300").exit, 0);
    EXPECT_EQ(run(quote(CONVERT) + " d.png -units PixelsPerInch -format '%x' info:").out, "300");

    Outcome r = run(cli + " encode hello -t svg --foreground 336699 --background ffffff40");
    ASSERT_EQ(r.exit, 0) << r.err;
    // The drawing uses modules as its unit, 21 + 8 = 29 a side. The alpha 40 is 64 / 255, written
    // as 0.251. An opaque colour gets no opacity, as the next check shows.
    EXPECT_NE(r.out.find("<rect width=\"29\" height=\"29\" fill=\"#ffffff\" fill-opacity=\"0.251\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("<path fill=\"#336699\" stroke"), std::string::npos) << r.out;
    r = run(cli + " encode hello -t eps --foreground ff0000");
    EXPECT_NE(r.out.find("\n1 0 0 setrgbcolor\n"), std::string::npos) << r.out;

    const struct { std::string arguments; std::string message; } refused[] = {
        {"-t utf8 --foreground 112233", "--foreground and --background are for PNG, SVG and EPS output, not text (utf8)"},
        {"-o x.txt --background 112233", "--foreground and --background are for PNG, SVG and EPS output, not text (utf8)"},
        {"-t ascii --background 112233", "--foreground and --background are for PNG, SVG and EPS output, not text (ascii)"},
        {"-t ansi --foreground 112233", "--foreground and --background are for PNG, SVG and EPS output, not text (ansi)"},
        {"-o x.eps --foreground 11223344", "EPS has no transparency; give the colours as RRGGBB"},
        {"-o x.svg -d 300", "-d sets the resolution of a PNG, not of SVG output"},
        {"-o x.png --foreground 12345", "colour must be RRGGBB or RRGGBBAA in hexadecimal, not '12345'\nTry 'tesmo-cli --help'."},
        {"-o x.png --background 12345g", "colour must be RRGGBB or RRGGBBAA in hexadecimal, not '12345g'\nTry 'tesmo-cli --help'."},
        {"-o x.png -d 0", "resolution must be a whole number of dots per inch from 1 to 100000, not '0'\nTry 'tesmo-cli --help'."},
    };
    // These are contradictions in the request, so the status is 2, while a text that does not fit
    // gives 1. The refusal must come before anything is written, to stdout or to a file.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.arguments);
        r = run(cli + " encode hello " + c.arguments);
        EXPECT_EQ(r.exit, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "tesmo-cli: " + c.message + "\n");
        // Looks for all four names in each case, so a case need not say which file it would have
        // made.
        EXPECT_FALSE(fs::exists(dir / "x.txt") || fs::exists(dir / "x.eps") || fs::exists(dir / "x.svg") || fs::exists(dir / "x.png"));
    }
}

TEST_F(CliTest, StrictVersionAndStructuredAppend) {
    // Without --strict-version a long text quietly takes a larger version.
    const std::string text = "Structured append splits one message over symbols of one version: here version 1 at level H.";
    Outcome r = run(cli + " encode -v 1 -l H --strict-version -o s.png " + quote(text));
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, "tesmo-cli: text does not fit in a QR code: 92 bytes at level H in version 1\n");
    EXPECT_FALSE(fs::exists(dir / "s.png"));
    ASSERT_EQ(run(cli + " encode -v 1 -l H --strict-version -s 1 -m 0 -o s.png short").exit, 0);
    // Byte 19 is the lowest byte of the width. With one pixel a module and no margin it is the
    // number of modules, and 21 means version 1.
    EXPECT_EQ(static_cast<unsigned char>(readFile(dir / "s.png").at(19)), 21);

    // 92 bytes, 5 a symbol of version 1-H after its header: 19 symbols are too many; 12 of version 2-H, 8 symbols.
    r = run(cli + " encode -S -v 1 -l H -o part.png " + quote(text));
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, "tesmo-cli: text does not fit in a QR code: 92 bytes at level H in 16 symbols of version 1\n");
    // The number of symbols has to be known before the first file is written, or a refused text
    // would leave some parts behind.
    EXPECT_FALSE(fs::exists(dir / "part-01.png"));
    r = run(cli + " encode -S -v 2 -l H -o part.png " + quote(text));
    ASSERT_EQ(r.exit, 0) << r.err;
    std::string files;
    for (int k = 1; k <= 8; ++k) files += " part-0" + std::to_string(k) + ".png";
    // Together with the next line this shows that there are exactly eight files: 92 bytes at 12 a
    // symbol need 7.67, rounded up to 8.
    EXPECT_TRUE(fs::exists(dir / "part-08.png"));
    EXPECT_FALSE(fs::exists(dir / "part-09.png"));
    r = run(cli + " decode" + files);
    EXPECT_EQ(r.exit, 0) << r.err;
    // A message joined from several files is printed once, under the name of the file that comes
    // first.
    EXPECT_EQ(r.out, "part-01.png: " + text + "\n");
    // zbarimg joins the parts of one image; so do ZXingReader's.
    convert(files + " +append parts.png");
    EXPECT_EQ(zbar("parts.png"), text);
    // This reader is optional. Where the shell does not find it the block is skipped without a
    // message, so a passing test does not say that it ran.
    if (run("command -v ZXingReader").exit == 0) {
        r = run("ZXingReader parts.png");
        EXPECT_NE(r.out.find("Text:       \"" + text + "\"\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Structured Append: merged result from 8 symbols"), std::string::npos) << r.out;
    }

    // UTF-8 is cut between characters only, and each part says it is UTF-8.
    r = run(cli + " encode -S -v 1 -l M -o u.png " + quote(sampleText));
    ASSERT_EQ(r.exit, 0) << r.err;
    std::string ufiles;
    // Counts upwards until a name is missing, so the test need not know how many parts there are.
    // The names are built with a fixed "u-0", which covers up to nine parts.
    for (int k = 1; fs::exists(dir / ("u-0" + std::to_string(k) + ".png")); ++k) ufiles += " u-0" + std::to_string(k) + ".png";
    EXPECT_EQ(run(cli + " decode" + ufiles).out, "u-01.png: " + sampleText + "\n");
    // Each entry of the list is a space and the eight characters of "u-01.png". The walk therefore
    // starts at 1 and moves on by 9, and a change of the name pattern has to change both numbers.
    for (std::size_t at = 1; at < ufiles.size(); at += 9) {
        const std::string one = ufiles.substr(at, 8);
        const std::string part = run(cli + " decode --raw " + one).out;
        EXPECT_NE(run(cli + " decode --json " + one).out.find("\"charset\": \"UTF-8\""), std::string::npos) << one;
        EXPECT_FALSE(part.empty());
        // In UTF-8 the bytes inside a character have the form 10xxxxxx, so the two top bits masked
        // out give 0x80. A part that starts with such a byte was cut in the middle of a character.
        // For an empty part part[0] is a zero byte, so the access is defined.
        EXPECT_NE(static_cast<unsigned char>(part[0]) & 0xc0, 0x80u) << one << " starts inside a character";
    }

    // Text output: one block a symbol, a blank line between.
    r = run(cli + " encode -S -v 1 -l H -t ascii -m 1 abcdefghij");
    ASSERT_EQ(r.exit, 0) << r.err;
    // The first of the two newlines ends the last row of the first symbol, the second is the blank
    // line. The first picture therefore takes gap + 1 characters and the second starts at gap + 2.
    // Ten letters at 5 a symbol make exactly two pictures.
    const std::size_t gap = r.out.find("\n\n");
    ASSERT_NE(gap, std::string::npos);
    clitest::Cells first, second;
    ASSERT_TRUE(clitest::readAsciiPicture(r.out.substr(0, gap + 1), false, first));
    ASSERT_TRUE(clitest::readAsciiPicture(r.out.substr(gap + 2), false, second));
    writeTextPicture(first, "first.pgm");
    writeTextPicture(second, "second.pgm");
    r = run(cli + " decode first.pgm second.pgm");
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "first.pgm: abcdefghij\n");

    const struct { std::string arguments; std::string message; } refused[] = {
        {"-S -o p.png hello", "option '-S' needs the version of its symbols (-v N)\nTry 'tesmo-cli --help'."},
        {"--strict-version hello", "option '--strict-version' needs a version (-v N)\nTry 'tesmo-cli --help'."},
        {"-S -v 2 -t png hello > x.png", "-S writes one file a symbol: give -o NAME.png, or a text type for standard output"},
    };
    // -S and --strict-version both depend on -v, and a series of PNG files cannot go to one
    // stdout. All three are wrong usage and end with 2.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.arguments);
        r = run(cli + " encode " + c.arguments);
        EXPECT_EQ(r.exit, 2);
        EXPECT_EQ(r.err, "tesmo-cli: " + c.message + "\n");
    }
}

TEST_F(CliTest, PipesCarryEveryByteBothWays) {
    std::string bytes;
    // All 256 byte values, with NUL, newline and bytes that are not UTF-8, and then the whole
    // series again. They go through a file, as a command line could not carry them.
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    writeFile(dir / "bytes.bin", bytes + bytes);
    // The input belongs to encode and the output to decode, and the exit status is decode's. --raw
    // matters here: without it a newline would follow the 512 bytes and the comparison would fail.
    Outcome r = run(cli + " encode < bytes.bin | " + cli + " decode --raw > back.bin");
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(readFile(dir / "back.bin"), bytes + bytes);

    // The largest text there is (version 40 at level L), through "-" and a file on stdin.
    writeFile(dir / "long.txt", std::string(2953, 'z'));
    // Uses a file between the two commands, so the same PNG can be given to zbarimg afterwards.
    // The && keeps decode from starting on the picture of a failed encode.
    r = run(cli + " encode - < long.txt > long.png && " + cli + " decode - < long.png");
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, std::string(2953, 'z') + "\n");
    EXPECT_EQ(zbar("long.png"), std::string(2953, 'z'));

    r = run("printf 'from a pipe' | " + cli + " encode | " + cli + " decode");
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "from a pipe\n");
}

TEST_F(CliTest, TooLongTextIsRefused) {
    // One byte over the 2953 that the largest symbol holds. The letter z is neither a digit nor in
    // the alphanumeric set of QR codes, which has capitals only, so no denser segment can make it
    // fit.
    writeFile(dir / "long.txt", std::string(2954, 'z'));
    // The same text once from stdin and once as an argument, since the refusal has to be the same
    // whichever way it came.
    for (const std::string& command : {cli + " encode < long.txt -o x.png", cli + " encode \"$(cat long.txt)\" -o x.png"}) {
        SCOPED_TRACE(command);
        const Outcome r = run(command);
        EXPECT_EQ(r.exit, 1);
        EXPECT_NE(r.err.find("does not fit in a QR code"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir / "x.png"));
    }
}

// ---- segments, level and version ----

TEST_F(CliTest, EncodeOptionsChooseSegmentsLevelAndVersion) {
    // 7089 digits are the most that version 40 holds at level L. The expected 177 modules are 17 +
    // 4 * 40.
    writeFile(dir / "digits.txt", std::string(7089, '7'));
    writeFile(dir / "kanji.txt", "\x93\xFA\x96\x7B\x8C\xEA 0123");
    const struct {
        const char* name;
        std::string arguments;
        // The side tells the version, since side = 17 + 4 * version: 25 is version 2, 29 is 3 and
        // 37 is 5. The 35 digits are one more than version 1 takes at level M in numeric form, and
        // in byte form they need version 3.
        int side;            // modules
        std::string zbarText;  // what zbarimg shows
    } cases[] = {
        {"35 digits as one numeric segment", "12345678901234567890123456789012345", 25, "12345678901234567890123456789012345"},
        {"the same in one byte segment", "--byte 12345678901234567890123456789012345", 29, "12345678901234567890123456789012345"},
        {"level H", "-l H hello", 21, "hello"},
        {"level H needs a larger version", "-l H 'hello, hello'", 25, "hello, hello"},
        {"smallest version", "-v 5 hello", 37, "hello"},
        {"UTF-8 without the ECI", "--no-eci " + quote(sampleText), 33, sampleText},
        {"7089 digits", "< digits.txt", 177, std::string(7089, '7')},
        {"Kanji from Shift_JIS", "-k < kanji.txt", 21, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E 0123"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir / "g.png");
        const Outcome r = run(cli + " encode -s 1 -m 0 -o g.png " + c.arguments);
        ASSERT_EQ(r.exit, 0) << r.err;
        const std::string png = readFile(dir / "g.png");
        ASSERT_GT(png.size(), 24u);
        const auto at = [&](std::size_t i) { return static_cast<unsigned char>(png[i]); };
        // One pixel a module and no margin, so the width in the header is the number of modules.
        EXPECT_EQ(at(16) << 24 | at(17) << 16 | at(18) << 8 | at(19), c.side);
        // zbarimg needs a quiet zone.
        ASSERT_EQ(run(cli + " encode -s 2 -o z.png " + c.arguments).exit, 0);
        EXPECT_EQ(zbar("z.png"), c.zbarText);
    }

    // Plain --byte is the Windows app's symbol.
    Outcome r = run(cli + " encode --byte -t utf8 -m 0 " + quote(sampleText));
    ASSERT_EQ(r.exit, 0) << r.err;
    clitest::Cells cells;
    ASSERT_TRUE(clitest::readUtf8Picture(r.out, false, cells));
    qr::QrSymbol app;
    ASSERT_TRUE(qr::encodeText(app, sampleText));
    std::vector<std::uint8_t> modules;
    // The picture was written without a quiet zone, so row and column in the cells are those of
    // the symbol, and the modules are collected row by row as QrSymbol keeps them. at() throws if
    // the picture is smaller than the symbol.
    for (int row = 0; row < app.side; ++row)
        for (int column = 0; column < app.side; ++column) modules.push_back(cells.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column)) == 1);
    // Compares each module, which also covers version, level and mask. Two symbols that merely
    // read the same would not pass.
    EXPECT_EQ(modules, app.modules);

    // Refusals name what was asked for.
    writeFile(dir / "more.txt", std::string(7090, '7'));
    const struct { std::string arguments; std::string message; } refused[] = {
        {"< more.txt", "tesmo-cli: text does not fit in a QR code: more than 7089 bytes\n"},
        {"-l H < digits.txt", "tesmo-cli: text does not fit in a QR code: 7089 bytes at level H\n"},
        {"--byte -v 3 < digits.txt", "tesmo-cli: text does not fit in a QR code: 7089 bytes in one byte segment from version 3\n"},
    };
    // "more than 7089 bytes" is said where no symbol could take the input, while a known size is
    // given with the options that made it too large. "from version 3" shows that -v alone sets a
    // minimum: larger versions were tried as well.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.arguments);
        r = run(cli + " encode -o x.png " + c.arguments);
        EXPECT_EQ(r.exit, 1);
        EXPECT_EQ(r.err, c.message);
        EXPECT_FALSE(fs::exists(dir / "x.png"));
    }
}

// ---- every input format ----

TEST_F(CliTest, DecodesEveryImageFormat) {
    const std::string text = "formats 123";
    writeSymbol(text, "base.pgm");
    // Dark modules in navy on cream, to go through the colour weights.
    convert("base.pgm -fill '#000080' -opaque black -fill '#fff8d0' -opaque white -type TrueColor colour.ppm");
    // Light modules fully transparent over black: only compositing on white keeps them light.
    convert("base.pgm -transparent white -background black -alpha background alpha.png");
    const struct { const char* name; std::string make; std::string file; } cases[] = {
        {"binary pgm", "", "base.pgm"},
        {"plain pgm", "base.pgm -compress none plain.pgm", "plain.pgm"},
        {"binary ppm", "", "colour.ppm"},
        {"plain ppm", "colour.ppm -compress none plain.ppm", "plain.ppm"},
        {"16-bit ppm", "colour.ppm -depth 16 deep.ppm", "deep.ppm"},
        {"grey png", "base.pgm grey.png", "grey.png"},
        {"colour png", "colour.ppm colour.png", "colour.png"},
        {"16-bit png", "colour.ppm -depth 16 deep.png", "deep.png"},
        {"palette png", "colour.ppm PNG8:palette.png", "palette.png"},
        {"interlaced png", "colour.ppm -interlace PNG interlaced.png", "interlaced.png"},
        {"png with alpha", "", "alpha.png"},
        {"grey jpeg", "base.pgm -quality 90 grey.jpg", "grey.jpg"},
        {"colour jpeg", "colour.ppm -quality 90 colour.jpg", "colour.jpg"},
        {"progressive jpeg", "colour.ppm -interlace JPEG progressive.jpg", "progressive.jpg"},
        {"cmyk jpeg", "colour.ppm -colorspace CMYK cmyk.jpg", "cmyk.jpg"},
        {"gif", "colour.ppm colour.gif", "colour.gif"},
        {"interlaced gif", "colour.ppm -interlace GIF interlaced.gif", "interlaced.gif"},
        {"gif with transparency", "alpha.png alpha.gif", "alpha.gif"},
        {"animated gif: the first frame", "colour.ppm -size 290x290 xc:white -delay 50 animated.gif", "animated.gif"},
        {"gif frame smaller than the image", "colour.ppm -crop 270x270+10+10 -background white -flatten -page 290x290+10+10 framed.gif",
         "framed.gif"},
        {"lossy webp", "colour.ppm -quality 80 lossy.webp", "lossy.webp"},
        {"lossless webp", "colour.ppm -define webp:lossless=true lossless.webp", "lossless.webp"},
        {"webp with alpha", "alpha.png -define webp:lossless=true alpha.webp", "alpha.webp"},
        {"24-bit bmp", "colour.ppm -type TrueColor colour.bmp", "colour.bmp"},
        {"palette bmp", "colour.ppm -type Palette BMP3:palette.bmp", "palette.bmp"},
        {"1-bit bmp", "base.pgm -monochrome BMP3:mono.bmp", "mono.bmp"},
        {"os/2 bmp", "colour.ppm BMP2:os2.bmp", "os2.bmp"},
        {"16-bit bmp with colour masks", "colour.ppm -define bmp:subtype=RGB565 rgb565.bmp", "rgb565.bmp"},
        {"32-bit bmp with alpha", "alpha.png -type TrueColorAlpha alpha.bmp", "alpha.bmp"},
        {"tiff", "colour.ppm colour.tif", "colour.tif"},
        {"lzw tiff", "colour.ppm -compress LZW lzw.tif", "lzw.tif"},
        {"grey tiff", "base.pgm grey.tif", "grey.tif"},
        {"cmyk tiff", "colour.ppm -colorspace CMYK cmyk.tif", "cmyk.tif"},
        {"jpeg tiff", "colour.ppm -compress JPEG jpeg.tif", "jpeg.tif"},
        {"tiff with alpha", "alpha.png alpha.tif", "alpha.tif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty recipe means that the file was already made by the lines above the table. The
        // other files are made from those, and since some cases use base.pgm or colour.ppm again,
        // no recipe may overwrite them.
        if (!c.make.empty()) convert(c.make);
        const Outcome r = run(cli + " decode " + quote(c.file));
        EXPECT_EQ(r.exit, 0) << r.err;
        EXPECT_EQ(r.out, text + "\n");
    }
    // The alpha cases are only a test if the colours under the transparency hide the symbol.
    for (const char* format : {"png", "webp", "bmp", "tif"}) {
        SCOPED_TRACE(format);
        convert(std::string("alpha.") + format + " -alpha off opaque." + format);
        // With the alpha channel removed the light modules show the black that lay under them, and
        // the picture is black all over. Status 1 then proves that the passing cases above really
        // used the alpha.
        EXPECT_EQ(run(cli + " decode opaque." + format).exit, 1);
    }
}

// ---- character sets of real symbols ----

// Symbols made by qrencode, with and without a character set named in them, read as text.
TEST_F(CliTest, DecodesTheTextOfEveryCharacterSet) {
    const std::string qrencode = quote(QRENCODE), iconv = quote(ICONV);
    const struct { const char* name; std::string make; std::string decode; std::string out; } cases[] = {
        {"kanji mode", "printf 'こんにちは世界' | " + iconv + " -t SHIFT_JIS | " + qrencode + " -k -o x.png", "x.png",
         "こんにちは世界\n"},
        {"kanji mode, raw", "printf 'こんにちは世界' | " + iconv + " -t SHIFT_JIS | " + qrencode + " -k -o x.png",
         "--raw x.png", "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\x90\xa2\x8a\x45"},
        {"latin-1 bytes", "printf 'Gr\\374\\337e' | " + qrencode + " -8 -o x.png", "x.png", "Grüße\n"},
        {"no data at all", cli + " encode '' -o x.png", "x.png", "\n"},
        {"shift_jis bytes", "printf 'Google モバイル' | " + iconv + " -t SHIFT_JIS | " + qrencode + " -8 -o x.png", "x.png",
         "Google モバイル\n"},
        {"gb2312 bytes", "printf '你好，世界' | " + iconv + " -t GB2312 | " + qrencode + " -8 -o x.png", "x.png", "你好，世界\n"},
        {"utf-8 bytes", "printf 'Grüße, 世界' | " + qrencode + " -8 -o x.png", "x.png", "Grüße, 世界\n"},
        {"latin-2 bytes, guessed", "printf 'z\\263oty' | " + qrencode + " -8 -o x.png", "x.png", "z³oty\n"},
        {"latin-2 bytes, forced", "printf 'z\\263oty' | " + qrencode + " -8 -o x.png", "--charset ISO-8859-2 x.png", "złoty\n"},
        {"shift_jis forced on kanji mode changes nothing",
         "printf '世界' | " + iconv + " -t SHIFT_JIS | " + qrencode + " -k -o x.png", "--charset ISO-8859-1 x.png", "世界\n"},
        {"structured append parts, one file each",
         "printf 'Structured append: one message in several symbols, こんにちは' | " + iconv + " -t SHIFT_JIS | " + qrencode +
             " -k -S -v 2 -o x.png",
         "x-01.png x-02.png x-03.png", "x-01.png: Structured append: one message in several symbols, こんにちは\n"},
    };
    // The cases show the order in which the character set is decided. The byte B3 is read as the
    // sign for "cubed" when guessed as ISO-8859-1 and as the Polish l with stroke when ISO-8859-2
    // is forced. Kanji mode fixes its own set, so --charset changes nothing there.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the status of the last command in the pipe is seen here. If iconv failed, the
        // difference would show in the decoded text.
        ASSERT_EQ(run(c.make).exit, 0);
        const Outcome r = run(cli + " decode " + c.decode);
        EXPECT_EQ(r.exit, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
    // Uses the x.png that an earlier case left behind. A wrong name for the set is a usage error,
    // so the status is 2 and no text may be printed.
    const Outcome r = run(cli + " decode --charset NO-SUCH-SET x.png");
    EXPECT_EQ(r.exit, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tesmo-cli: unknown character set 'NO-SUCH-SET'\n");
}

// ---- several codes in one image ----

// Codes side by side in one picture, as ImageMagick joins their files.
TEST_F(CliTest, EveryCodeOfAnImageOneALine) {
    const std::string qrencode = quote(QRENCODE), iconv = quote(ICONV);
    writeSymbol("left", "a.pgm");
    writeSymbol("middle", "b.pgm");
    writeSymbol("right", "c.pgm");
    writeSymbol("below", "d.pgm");
    // +append joins from left to right and -append from top to bottom. The picture has three codes
    // above and one below, so the expected order is by rows and not by the order in which a
    // decoder happens to find them.
    convert("a.pgm b.pgm c.pgm +append top.pgm");
    convert("top.pgm d.pgm -background white -append four.png");
    ASSERT_EQ(run("printf 'Structured append: one message in several symbols, こんにちは' | " + iconv + " -t SHIFT_JIS | " +
                  qrencode + " -k -S -v 2 -o part.png").exit, 0);
    // The parts are placed as 3, 1, 2, so the message comes out right only if they are joined by
    // their number and not by their position.
    convert("part-03.png part-01.png part-02.png +append parts.png");
    convert("part-03.png part-01.png +append two-parts.png");
    // Two messages of the same count and parity (the one the other turned round).
    ASSERT_EQ(run(qrencode + " -S -v 1 -l H -8 -o a.png abcdefghijklmnopqrst").exit, 0);
    // Parity is the exclusive or of all bytes and does not depend on their order, so a text and
    // its reverse share it. Both have 20 letters at 5 a symbol, four parts each. Count and parity
    // thus cannot tell the two messages apart.
    ASSERT_EQ(run(qrencode + " -S -v 1 -l H -8 -o b.png tsrqponmlkjihgfedcba").exit, 0);
    // Halves of both messages give parts 1 to 4 with matching headers, but the joined text is
    // "abcdefghijjihgfedcba". Each letter occurs twice in it, so its parity is 0 and not the 0x14
    // of the real message. The parts are then printed singly with status 3.
    const std::string failed = "structured append: the 4 parts found do not make one message (parity check failed); printed as parts\n";
    const std::string message = "Structured append: one message in several symbols, こんにちは";

    const struct { const char* name; std::string arguments; int exit; std::string out, err; } cases[] = {
        {"all codes in reading order", "four.png", 0, "left\nmiddle\nright\nbelow\n", ""},
        {"several files", "four.png a.pgm", 0, "four.png: left\nfour.png: middle\nfour.png: right\nfour.png: below\na.pgm: left\n", ""},
        {"first only", "--first four.png", 0, "left\n", ""},
        {"first of each file", "--first four.png c.pgm", 0, "four.png: left\nc.pgm: right\n", ""},
        {"raw, several codes", "--raw four.png", 0, "left\nmiddle\nright\nbelow\n", ""},
        {"structured append joined", "parts.png", 0, message + "\n", ""},
        {"structured append, a part missing", "two-parts.png", 3, "Structured append: one messageは\n",
         "tesmo-cli: two-parts.png: structured append: part 2 of 3 missing\n"},
        {"parts in separate files, joined", "part-02.png part-03.png part-01.png", 0, "part-02.png: " + message + "\n", ""},
        {"parts in separate files, one missing", "part-01.png part-03.png", 3,
         "part-01.png: Structured append: one messageは\n", "tesmo-cli: part-01.png: structured append: part 2 of 3 missing\n"},
        {"two messages of one count and parity", "a-01.png a-02.png a-03.png a-04.png b-01.png b-02.png b-03.png b-04.png", 0,
         "a-01.png: abcdefghijklmnopqrst\nb-01.png: tsrqponmlkjihgfedcba\n", ""},
        {"the halves of two messages stay parts", "a-01.png a-02.png b-03.png b-04.png", 3,
         "a-01.png: abcde\na-02.png: fghij\nb-03.png: jihgf\nb-04.png: edcba\n", "tesmo-cli: a-01.png: " + failed},
        {"a part missing and a file unreadable", "part-01.png part-03.png no-such.png", 2,
         "part-01.png: Structured append: one messageは\n",
         "tesmo-cli: no-such.png: No such file or directory\ntesmo-cli: part-01.png: structured append: part 2 of 3 missing\n"},
    };
    // 3 stands for a message that is incomplete or does not fit together. A file that cannot be
    // read gives 2, and the last case shows that 2 wins when both happen.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = run(cli + " decode " + c.arguments);
        EXPECT_EQ(r.exit, c.exit) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

// The JSON form read back by Python's parser: every field of every code.
TEST_F(CliTest, JsonGivesEveryFieldOfEveryCode) {
    const std::string qrencode = quote(QRENCODE), iconv = quote(ICONV);
    writeSymbol("left", "a.pgm");
    // The payload has a tab, quotes, a backslash and U+009B, characters that JSON output has to
    // escape or that are easily lost on the way.
    writeSymbol("tab\there \"quoted\" \\ \xc2\x9b", "b.pgm");
    convert("a.pgm b.pgm +append two.png");
    // Three parts: "こんに", "ちは世", "界".
    ASSERT_EQ(run("printf 'こんにちは世界' | " + iconv + " -t SHIFT_JIS | " + qrencode + " -k -S -v 1 -l H -o part.png").exit, 0);
    // The next picture leaves out the middle part, so there must be three of them. If the encoder
    // split the text otherwise, the expectation below would make no sense.
    ASSERT_TRUE(fs::exists(dir / "part-03.png"));
    convert("part-01.png part-03.png +append parts.png");
    // The script prints one line a code and fails by itself if a key is missing. The corners must
    // run from the top left to the right and end at the bottom left: corner 0 lies left of corner
    // 1 and above corner 3. For a code without structured append the value is null and prints as
    // None.
    const std::string summary =
        "import json, sys, base64\n"
        "for d in json.load(sys.stdin):\n"
        "    sa = d['structuredAppend']\n"
        "    c = d['corners']\n"
        "    assert len(c) == 4 and all(len(p) == 2 for p in c) and c[0][0] < c[1][0] and c[0][1] < c[3][1]\n"
        "    print(d['file'], repr(d['text']), base64.b64decode(d['bytes']).hex(), d['charset'], d['version'], d['level'],\n"
        "          sa and (sa['count'], sa['parity'] >= 0, sa['parts'], sa['missing']))\n";
    writeFile(dir / "summary.py", summary);
    // The status is Python's, so it says that the output was valid JSON, not that all the files
    // were read. The missing file shows in stderr alone and must not disturb the array.
    const Outcome r = run(cli + " decode --json two.png parts.png missing.png | " + quote(PYTHON3) + " summary.py");
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.out.find("two.png 'left' 6c656674 UTF-8 1 M None\n"
                         "two.png 'tab\\there \"quoted\" \\\\ \\x9b' 7461620968657265202271756f74656422205c20c29b UTF-8 2 M None\n"),
              std::string::npos) << r.out;
    // Part numbers in the JSON count from 0: parts 0 and 2 were found and 1 is missing, while the
    // messages on stderr would call it part 2 of 3.
    EXPECT_NE(r.out.find("parts.png 'こんに界' 82b182f182c98a45 Shift_JIS 1 H (3, True, [0, 2], [1])\n"), std::string::npos) << r.out;
    // Three lines for four symbols: two single codes and the two parts of one message, which count
    // as one entry.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3) << r.out;
    EXPECT_NE(r.err.find("tesmo-cli: missing.png: No such file or directory\n"), std::string::npos) << r.err;

    // Nothing read: an empty array, still JSON.
    convert("-size 80x80 xc:white blank.png");
    const Outcome empty = run(cli + " decode --json blank.png | " + quote(PYTHON3) + " -c 'import json, sys; print(json.load(sys.stdin))'");
    EXPECT_EQ(empty.out, "[]\n");
}

// ---- several files ----

TEST_F(CliTest, SeveralFilesOneResultEachAndTheWorstExitCode) {
    writeSymbol("first", "a.pgm");
    writeSymbol("second", "b.pgm");
    convert("b.pgm b.jpg");
    convert("-size 80x80 xc:white blank.png");
    writeFile(dir / "notes.txt", "not an image\n");

    // Good and bad files are mixed, so one that fails must not stop those behind it. The status is
    // the worst of all: 2 for the unreadable files, although blank.png alone would give 1 and the
    // good ones 0.
    Outcome r = run(cli + " decode a.pgm notes.txt missing.png b.jpg blank.png");
    EXPECT_EQ(r.exit, 2);
    EXPECT_EQ(r.out, "a.pgm: first\nb.jpg: second\n");
    EXPECT_NE(r.err.find("tesmo-cli: notes.txt: not a PNG, JPEG, GIF, WebP, BMP, TIFF, PGM or PPM image\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("tesmo-cli: missing.png: No such file or directory\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("tesmo-cli: blank.png: no QR code found\n"), std::string::npos) << r.err;

    const struct { std::string files; int exit; std::string out; } cases[] = {
        {"a.pgm blank.png", 1, "a.pgm: first\n"},
        {"blank.png", 1, ""},
        {"a.pgm b.jpg", 0, "a.pgm: first\nb.jpg: second\n"},
        {"a.pgm", 0, "first\n"},
        {"--raw a.pgm", 0, "first"},
        {"--raw a.pgm b.jpg", 0, "a.pgm: first\nb.jpg: second\n"},
        {"- b.jpg < a.pgm", 0, "-: first\nb.jpg: second\n"},
        {"< a.pgm", 0, "first\n"},
    };
    // The file name is put in front as soon as there is more than one input, also with --raw, and
    // "-" is the name of stdin. A single file with --raw gives its bytes without a newline.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files);
        r = run(cli + " decode " + c.files);
        EXPECT_EQ(r.exit, c.exit) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
}

// ---- bad inputs ----

std::uint32_t crc32(const std::string& bytes) {
    // Starts from all ones and inverts at the end, as PNG asks for. Both steps are needed: without
    // them zero bytes at the front would not change the sum.
    std::uint32_t crc = 0xffffffffu;
    for (const unsigned char b : bytes) {
        crc ^= b;
        // Takes the eight bits from the lowest up. When the bit shifted out is 1, the polynomial,
        // which is written with its bits reversed, is mixed in. For "123456789" the function gives
        // CBF43926, the usual check value.
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xedb88320u : crc >> 1;
    }
    return ~crc;
}

// Overwrites bytes that are already there, so the string must reach at least to at + length. The
// highest byte goes first: 60000 with length 2 becomes EA 60. putLittle, further down, appends
// instead.
void putBigEndian(std::string& bytes, std::size_t at, std::uint32_t value, int length) {
    for (int i = 0; i < length; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * (length - 1 - i)));
}

TEST_F(CliTest, BadInputsGiveOneClearLineAndExitTwo) {
    writeSymbol("victim", "good.pgm");
    convert("good.pgm good.png");
    convert("good.pgm good.jpg");
    convert("good.pgm good.gif");
    convert("good.pgm good.webp");
    convert("good.pgm good.bmp");
    convert("good.pgm good.tif");
    const std::string png = readFile(dir / "good.png");
    const std::string jpeg = readFile(dir / "good.jpg");
    const std::string gif = readFile(dir / "good.gif"), webp = readFile(dir / "good.webp");
    const std::string bmp = readFile(dir / "good.bmp"), tiff = readFile(dir / "good.tif");
    std::string hugeGif = gif;  // the logical screen: 60000 x 60000, little-endian
    hugeGif.replace(6, 4, "\x60\xea\x60\xea");
    std::string hugeBmp = bmp;
    // Here the length has to be given because the literal contains zero bytes. The GIF value above
    // has none, so a plain literal is enough there. In the BMP header width and height take four
    // bytes each from position 18.
    hugeBmp.replace(18, 8, std::string("\x60\xea\x00\x00\x60\xea\x00\x00", 8));

    std::string hugePng = png;  // a valid header chunk announcing 60000 x 60000
    putBigEndian(hugePng, 16, 60000, 4);
    putBigEndian(hugePng, 20, 60000, 4);
    // The checksum covers the chunk's type and its 13 bytes of data, 17 bytes from position 12,
    // and is stored right behind them at 29. With the old sum the file would be refused as
    // corrupt, and the size limit would not be reached.
    putBigEndian(hugePng, 29, crc32(hugePng.substr(12, 17)), 4);
    std::string hugeJpeg = jpeg;
    const std::size_t frame = hugeJpeg.find("\xff\xc0");
    // The search is for a baseline frame header. If the converter wrote another kind there would
    // be no place to patch, so the test stops here.
    ASSERT_NE(frame, std::string::npos);
    putBigEndian(hugeJpeg, frame + 5, 60000, 2);
    putBigEndian(hugeJpeg, frame + 7, 60000, 2);
    std::string smashedJpeg = jpeg;
    // Leaves the first four bytes as they are, so the file is still taken for a JPEG and fails in
    // the decoder, not in the detection of the type.
    for (std::size_t i = 4; i < 200; ++i) smashedJpeg[i] = '\x00';
    std::string flippedPng = png;
    // The exclusive or with a value other than zero changes the byte whatever it was, so the file
    // is sure to differ from the good one.
    flippedPng[png.size() / 2] = static_cast<char>(flippedPng[png.size() / 2] ^ 0x55);

    const struct { const char* file; std::string bytes; const char* reason; } cases[] = {
        {"cut.png", png.substr(0, png.size() / 2), "cut.png: corrupt PNG: "},
        {"flipped.png", flippedPng, "flipped.png: corrupt PNG: "},
        {"cut.jpg", jpeg.substr(0, jpeg.size() / 2), "cut.jpg: corrupt JPEG: "},
        {"smashed.jpg", smashedJpeg, "smashed.jpg: corrupt JPEG: "},
        {"huge.png", hugePng, "huge.png: image too large: 60000 x 60000"},
        {"huge.jpg", hugeJpeg, "huge.jpg: image too large: 60000 x 60000"},
        {"huge.pgm", "P5\n30000 30000\n255\n", "huge.pgm: image too large: 30000 x 30000 pixels, more than 20000 a side\n"},
        {"many.pgm", "P5\n12000 12000\n255\n",
         "many.pgm: image too large: 12000 x 12000 pixels (144000000 in all), more than 134217728 pixels (512 MiB decoded)\n"},
        {"cut.gif", gif.substr(0, gif.size() / 2), "cut.gif: corrupt GIF: "},
        {"cut.webp", webp.substr(0, webp.size() / 2), "cut.webp: corrupt WebP: "},
        {"cut.bmp", bmp.substr(0, bmp.size() / 2), "cut.bmp: corrupt BMP: file is truncated"},
        {"cut.tif", tiff.substr(0, 100), "cut.tif: corrupt TIFF: "},
        {"huge.gif", hugeGif, "huge.gif: image too large: 60000 x 60000"},
        {"huge.bmp", hugeBmp, "huge.bmp: image too large: 60000 x 60000"},
        {"text.png", "hello\n", "text.png: not a PNG, JPEG, GIF, WebP, BMP, TIFF, PGM or PPM image"},
        {"empty.png", "", "empty.png: empty input"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        writeFile(dir / c.file, c.bytes);
        // With the address space limited, a reader that reserved memory for the announced picture
        // before it checked the size would fail differently, and the message would not match.
        const Outcome r = run(smallAddressSpace + cli + " decode " + c.file);
        EXPECT_EQ(r.exit, 2);
        EXPECT_EQ(r.out, "");
        // rfind with position 0 finds the text only at the very start, so this means "begins
        // with". The end is left open where the message goes on with the words of a decoding
        // library.
        EXPECT_EQ(r.err.rfind(std::string("tesmo-cli: ") + c.reason, 0), 0u) << r.err;
        // One newline means one message: the libraries behind the formats must not add warnings of
        // their own.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    const struct { std::string command; const char* reason; } others[] = {
        {cli + " decode < /dev/null", "tesmo-cli: standard input: empty input\n"},
        {cli + " decode .", "tesmo-cli: .: Is a directory\n"},
        {cli + " decode /no/such/file.png", "tesmo-cli: /no/such/file.png: No such file or directory\n"},
        // Told by its first bytes, not after reading the gigabyte that the size limit allows.
        {cli + " decode /dev/zero", "tesmo-cli: /dev/zero: not a PNG, JPEG, GIF, WebP, BMP, TIFF, PGM or PPM image\n"},
        {"head -c 20 /dev/zero | " + cli + " decode", "tesmo-cli: standard input: not a PNG, JPEG, GIF, WebP, BMP, TIFF, PGM or PPM image\n"},
    };
    // These inputs are not files made by the test: an empty device, a folder, a path that does not
    // exist and an endless stream of zeros. That the last one ends at all depends on judging the
    // type from the first bytes.
    for (const auto& c : others) {
        SCOPED_TRACE(c.command);
        const Outcome r = run(c.command);
        EXPECT_EQ(r.exit, 2);
        EXPECT_EQ(r.err, c.reason);
    }
}

// A PNG of nothing but a header announcing side x side RGB pixels and an empty image stream;
// `extra` goes between them.
std::string pngHeaderOnly(int side, bool interlaced, const std::string& extra = "") {
    // The length field counts only the data, while the checksum covers type and data. Both sums
    // are correct here, so a reader gets past the framing and has to judge the content.
    const auto chunk = [](const std::string& type, const std::string& data) {
        std::string length(4, '\0'), crc(4, '\0');
        putBigEndian(length, 0, static_cast<std::uint32_t>(data.size()), 4);
        putBigEndian(crc, 0, crc32(type + data), 4);
        return length + type + data + crc;
    };
    // 13 bytes of zeros, of which only size, depth, colour type and interlacing are filled in. The
    // two bytes left at zero are compression and filter, for which PNG knows no other value.
    std::string header(13, '\0');
    putBigEndian(header, 0, static_cast<std::uint32_t>(side), 4);
    putBigEndian(header, 4, static_cast<std::uint32_t>(side), 4);
    header[8] = 8;   // bits
    header[9] = 2;   // RGB
    header[12] = interlaced ? 1 : 0;
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + extra +
           chunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + chunk("IEND", "");
}

TEST_F(CliTest, JpegScansPastTheLimitAreRefused) {
    // Scans that only repeat, each a pass over the whole picture: a file can hold thousands.
    const std::string twoScans = progressiveJpeg("scans", "0: 0-0, 0, 0;\n0: 1-63, 0, 0;\n");
    // cjpeg's own progression starts with a DC scan of the high bits: repeating it breaks the sequence.
    writeSymbol("scans", "symbol.pgm");
    ASSERT_EQ(run(quote(CJPEG) + " -progressive symbol.pgm > standard.jpg").exit, 0);
    const std::string standard = readFile(dir / "standard.jpg");
    // The first file has two scans, and its second one is repeated. 98 more make 100, which still
    // reads, and 99 more make 101, which is refused, so the limit itself is allowed. In the last
    // file the broken sequence is reported before the count comes to matter.
    const struct { const char* file; std::string bytes; int exit; std::string said; } cases[] = {
        {"100.jpg", repeatScan(twoScans, 1, 98), 0, ""},
        {"101.jpg", repeatScan(twoScans, 1, 99), 2, "tesmo-cli: 101.jpg: JPEG refused: more than 100 scans (the limit for one image)\n"},
        {"2002.jpg", repeatScan(twoScans, 1, 2000), 2, "tesmo-cli: 2002.jpg: JPEG refused: more than 100 scans (the limit for one image)\n"},
        {"bogus.jpg", repeatScan(standard, 0, 2000), 2,
         "tesmo-cli: bogus.jpg: corrupt JPEG: Inconsistent progression sequence for component 0 coefficient 0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        writeFile(dir / c.file, c.bytes);
        const Outcome r = run(cli + " decode " + c.file);
        EXPECT_EQ(r.exit, c.exit) << r.err;
        // Compares the whole of stderr. For the file with 100 scans it must be empty, so repeated
        // scans within the limit cause no warning either.
        EXPECT_EQ(r.err, c.said);
        if (c.exit == 0) {
            EXPECT_EQ(r.out, "scans\n");
        }
    }
}

TEST_F(CliTest, HeadersPromisingPixelsWithoutDataCostNoMemory) {
    // 11585 x 11585 is the largest square within the pixel limit: 512 MiB once decoded.
    constexpr int side = 11585;
    writeSymbol("header", "symbol.pgm");
    convert("symbol.pgm -type TrueColor symbol.ppm");
    for (const auto& [options, file] : {std::pair{"", "baseline.jpg"}, std::pair{"-progressive", "progressive.jpg"},
                                        std::pair{"-progressive -sample 1x1", "444.jpg"}})
        ASSERT_EQ(run(quote(CJPEG) + " " + options + " symbol.ppm > " + file).exit, 0);
    // The 444.jpg figure adds up like this: three full-size components of two-byte coefficients
    // are 6 bytes a pixel, 768 MiB, and with 512 MiB of pixels that makes 1280 MiB. This file is
    // refused for its need of memory, the others for their lack of data.
    const struct { const char* file; std::string bytes; std::string said; } cases[] = {
        {"baseline.jpg", headerOnly(readFile(dir / "baseline.jpg"), side), "corrupt JPEG: "},
        {"progressive.jpg", headerOnly(readFile(dir / "progressive.jpg"), side), "corrupt JPEG: "},
        // Its coefficients alone would take 768 MiB beside the 512 MiB of pixels.
        {"444.jpg", headerOnly(readFile(dir / "444.jpg"), side),
         "image too large to decode: 11585 x 11585 pixels need 1280 MiB of decoder memory, more than 1024 MiB"},
        {"plain.png", pngHeaderOnly(side, false), "corrupt PNG: "},
        {"interlaced.png", pngHeaderOnly(side, true), "corrupt PNG: "},
        // Found by fuzzing: libpng allocates what a text chunk claims (here 1.6 GiB) before reading it.
        {"text.png", pngHeaderOnly(24, false, std::string("\x69\x00\x00\x25tEXtdate\0", 13)), "corrupt PNG: "},
        {"plain.pgm", "P2 11585 11585 255\n0 0 0\n", "corrupt PGM: file is truncated"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Keeps the premise true: the files are tiny, so a high peak could only come from
        // believing their headers.
        ASSERT_LT(c.bytes.size(), 1000u);
        writeFile(dir / c.file, c.bytes);
        long peak = 0;
        const Outcome r = runMeasured(cli + " decode " + c.file, peak);
        EXPECT_EQ(r.exit, 2);
        EXPECT_EQ(r.err.rfind("tesmo-cli: " + std::string(c.file) + ": " + c.said, 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // The peak is in KiB, so the limit is 100 MiB. The full picture would take 512 MiB, and
        // filling even a quarter of it would show.
        EXPECT_LT(peak, 100 * 1024) << "KiB";
    }
}


// ---- hostile input, found in review: each a reproducer ----

void putLittle(std::string& out, std::uint32_t value, int length) {
    // Appends, lowest byte first: the value 118 with length 4 becomes 76 00 00 00.
    for (int i = 0; i < length; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// An 8-bit grey TIFF, little-endian, its directory first: `strips` as the data, `counts` the
// byte counts it declares (the strips' own sizes when empty).
std::string tinyTiff(std::uint32_t width, std::uint32_t height, std::uint16_t compression, std::uint32_t rowsPerStrip,
                     const std::vector<std::string>& strips, std::vector<std::uint32_t> counts = {}) {
    // A caller that gives its own counts must give one for each strip, since the layout below
    // reserves room for exactly that many. This is how a file can declare sizes that differ from
    // its real data.
    if (counts.empty())
        for (const std::string& strip : strips) counts.push_back(static_cast<std::uint32_t>(strip.size()));
    const std::uint32_t n = static_cast<std::uint32_t>(strips.size());
    // The directory starts at 8 and takes 2 bytes for its count, 9 entries of 12 bytes and 4 bytes
    // for the next directory, which puts the arrays at 8 + 2 + 108 + 4 = 122. The 9 has to match
    // the number of entry() calls below, or all the offsets are wrong.
    const std::uint32_t entries = 9, directory = 8, arrays = directory + 2 + 12 * entries + 4;
    // With more than one strip an array of offsets and one of counts come first, 4 bytes a strip
    // in each: eight strips put the data at 122 + 64 = 186. A single strip needs no arrays.
    const std::uint32_t data = arrays + (n > 1 ? 8 * n : 0);
    std::vector<std::uint32_t> offsets;
    std::uint32_t at = data;
    for (const std::string& strip : strips) {
        offsets.push_back(at);
        at += static_cast<std::uint32_t>(strip.size());
    }
    std::string out = "II*";
    // The zero byte is added by itself because appending the literal stops at its end. "II"
    // announces little-endian order, and the star with the zero is the number 42 that marks a
    // TIFF.
    out += '\0';
    putLittle(out, directory, 4);
    putLittle(out, entries, 2);
    const auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
        putLittle(out, tag, 2);
        putLittle(out, type, 2);
        putLittle(out, count, 4);
        putLittle(out, value, 4);
    };
    entry(256, 4, 1, width);
    entry(257, 4, 1, height);
    entry(258, 3, 1, 8);
    entry(259, 3, 1, compression);
    entry(262, 3, 1, 1);  // black is zero
    // A single value is stored in the entry itself, while several need an offset to an array. The
    // entries stand in ascending order of their tags, as TIFF asks for, so a new one belongs in
    // its place and not at the end.
    entry(273, 4, n, n > 1 ? arrays : offsets.at(0));
    entry(277, 3, 1, 1);
    entry(278, 4, 1, rowsPerStrip);
    // The counts lie directly behind the n offsets of four bytes each, hence arrays + 4 * n. They
    // are written in that order below.
    entry(279, 4, n, n > 1 ? arrays + 4 * n : counts.at(0));
    putLittle(out, 0, 4);
    if (n > 1) {
        for (const std::uint32_t offset : offsets) putLittle(out, offset, 4);
        for (const std::uint32_t count : counts) putLittle(out, count, 4);
    }
    for (const std::string& strip : strips) out += strip;
    return out;
}

// The rows of a picture, rowsPerStrip a strip.
std::vector<std::string> stripsOf(const qrtest::Picture& picture, int rowsPerStrip) {
    std::vector<std::string> strips;
    for (int y = 0; y < picture.height; y += rowsPerStrip) {
        // The last strip may be shorter. A picture of 116 rows at 16 a strip gives seven full
        // strips and one of 4 rows.
        const int rows = std::min(rowsPerStrip, picture.height - y);
        strips.emplace_back(picture.pixels.begin() + static_cast<std::ptrdiff_t>(y) * picture.width,
                            picture.pixels.begin() + static_cast<std::ptrdiff_t>(y + rows) * picture.width);
    }
    return strips;
}

// An RLE4 BMP of a picture of black and white, runs of at most 255 pixels.
std::string rle4Bmp(const qrtest::Picture& picture) {
    std::string data;
    // A BMP with a positive height stores its bottom row first, so the rows are taken from the
    // last to the first.
    for (int y = picture.height - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width;) {
            const std::uint8_t grey = picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
            int run = 1;
            while (x + run < picture.width && run < 255 && picture.pixels[static_cast<std::size_t>(y) * picture.width + x + run] == grey) ++run;
            // A pair of bytes, the length of the run and then the colour for two pixels. A length
            // of 0 would be an escape code. The run starts at 1 and stops at 255, so it is a valid
            // count in one byte.
            data += static_cast<char>(run);
            data += static_cast<char>(grey ? 0x11 : 0x00);  // both nibbles: index 1 white, 0 black
            x += run;
        }
        // 00 00 ends a row, and 00 01 after the last row ends the picture. Both need the explicit
        // length since they contain zero bytes.
        data += std::string("\0\0", 2);
    }
    data += std::string("\0\1", 2);
    std::string out = "BM";
    // The pixels start behind 14 bytes of file header, 40 of picture header and 16 colours of 4
    // bytes: 118. The colours written below must fill exactly these 64 bytes: black, white and 14
    // unused ones.
    const std::uint32_t offset = 14 + 40 + 16 * 4;
    putLittle(out, offset + static_cast<std::uint32_t>(data.size()), 4);
    putLittle(out, 0, 4);
    putLittle(out, offset, 4);
    putLittle(out, 40, 4);
    putLittle(out, static_cast<std::uint32_t>(picture.width), 4);
    putLittle(out, static_cast<std::uint32_t>(picture.height), 4);
    putLittle(out, 1, 2);
    putLittle(out, 4, 2);
    putLittle(out, 2, 4);  // RLE4
    putLittle(out, static_cast<std::uint32_t>(data.size()), 4);
    putLittle(out, 2835, 4);
    putLittle(out, 2835, 4);
    putLittle(out, 16, 4);
    putLittle(out, 0, 4);
    out += std::string("\0\0\0\0", 4);
    out += std::string("\xff\xff\xff\0", 4);
    out += std::string(14 * 4, '\0');
    return out + data;
}

// A version 1-M symbol of one byte segment under ECI `eci` (three-byte designator form).
qr::QrSymbol symbolWithEci(std::uint32_t eci, const std::string& text) {
    qr::BitStream bits;
    bits.put(0x7, 4);
    // The three-byte form starts with the bits 110, which are the C in 0xC00000, and leaves 21
    // bits for the number. Both 999999 and 1000000 fit into them, so the form can carry a number
    // beyond the last valid one.
    bits.put(0xC00000u | eci, 24);
    bits.put(0x4, 4);
    // In versions 1 to 9 a byte segment has an 8-bit count, so the text must stay below 256 bytes.
    // For "victim" the bits add up to 4 + 24 + 4 + 8 + 48 = 88, within the 128 of version 1-M.
    bits.put(static_cast<std::uint32_t>(text.size()), 8);
    for (const char c : text) bits.put(static_cast<unsigned char>(c), 8);
    qr::QrSymbol symbol;
    qr::finishSymbol(symbol, bits, 1, 0);
    return symbol;
}

TEST_F(CliTest, HostileInputsReadRightOrGetAClearRefusal) {
    writeSymbol("victim", "good.pgm");
    // The same symbol as in good.pgm, but kept as pixels for the builders of TIFF and BMP above.
    // The check inside is an EXPECT because the lambda returns a value.
    const qrtest::Picture picture = [] {
        qr::QrSymbol symbol;
        EXPECT_TRUE(qr::encodeText(symbol, "victim"));
        return qrtest::renderModules(symbol.side, symbol.modules, 4, 4);
    }();
    convert("good.pgm good.gif");
    convert("good.pgm -type Palette -compress RLE BMP3:rle8.bmp");
    convert("good.pgm -alpha set -channel A -evaluate set 0 +channel BMP:alpha0.bmp");
    convert("good.pgm -compress JPEG -define tiff:rows-per-strip=16 jpeg.tif");
    convert("good.pgm TIFF64:big.tif");
    convert("-delay 10 good.pgm -negate good.pgm -loop 0 anim.webp");
    convert("good.pgm -interlace PNG interlaced.png");

    std::string smallScreen = readFile(dir / "good.gif");  // the frame is larger than the screen
    // Declares a screen of 10 x 10 pixels and leaves the frame at its 116 x 116. The case expects
    // the text to be read all the same, so the frame must not be cut to the screen.
    smallScreen.replace(6, 4, std::string("\x0a\x00\x0a\x00", 4));
    std::string gifHeader = "GIF89a";  // 20000 x 6710, a two-colour table, and nothing else
    // Width and height are little-endian: 4E20 is 20000 and 1A36 is 6710. Their product,
    // 134200000, is just below the pixel limit, so the size check lets the file through and it is
    // refused for having no picture.
    gifHeader += std::string("\x20\x4e\x36\x1a\x80\x00\x00", 7) + std::string("\0\0\0\xff\xff\xff", 6) + ";";
    // Removes the closing semicolon, adds a frame of one pixel and closes the file again.
    std::string tinyFrame = gifHeader.substr(0, gifHeader.size() - 1) +
                            std::string("\x2c\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0;", 17);  // a 1 x 1 frame
    std::string webpHeader = "RIFF";  // lossless, 11585 x 11585, with a few bytes of data
    putLittle(webpHeader, 32, 4);
    webpHeader += "WEBPVP8L";
    putLittle(webpHeader, 20, 4);
    webpHeader += '\x2f';
    // Lossless WebP stores width and height less one in 14 bits each, hence 11584 for 11585. The
    // sizes written before agree with the data: 1 + 4 + 15 = 20 for the chunk, and 4 + 8 + 20 = 32
    // for the container.
    putLittle(webpHeader, 11584u | 11584u << 14, 4);
    webpHeader += std::string(15, '\x55');
    std::vector<std::string> strips = stripsOf(picture, 16);
    std::string jpegTiff = readFile(dir / "jpeg.tif");
    for (std::size_t i = 400; i < 900; ++i) jpegTiff[i] = '\x55';
    std::vector<std::uint32_t> shortCounts;
    for (const std::string& strip : strips) shortCounts.push_back(static_cast<std::uint32_t>(strip.size()));
    // Halves the declared size of the second strip, from 16 * 116 = 1856 bytes to 928. Its data
    // stays complete, so it is the declaration that is too small for the rows.
    shortCounts[1] /= 2;
    std::string missingStrip = tinyTiff(static_cast<std::uint32_t>(picture.width), static_cast<std::uint32_t>(picture.height), 1, 16, strips);
    // Cuts off the data of the last strip while the directory still points to it. Eight strips
    // counted from 0 make it the "strip 7" of the expected message.
    missingStrip.resize(missingStrip.size() - strips.back().size());
    std::string interlaced = readFile(dir / "interlaced.png");
    std::string interlacedHuge = pngHeaderOnly(11585, true);
    writePgm("eci-high.pgm", symbolWithEci(1000000, "victim"));
    writePgm("eci-top.pgm", symbolWithEci(999999, "victim"));

    const char* const blank = "";
    const struct { const char* file; std::string bytes; int exit; std::string out, err; } cases[] = {
        {"whole.tif", tinyTiff(static_cast<std::uint32_t>(picture.width), static_cast<std::uint32_t>(picture.height), 1, 16, strips),
         0, "victim\n", blank},
        {"missing-strip.tif", missingStrip, 2, "", "corrupt TIFF: strip 7 is missing or cut short"},
        {"short-strip.tif", tinyTiff(static_cast<std::uint32_t>(picture.width), static_cast<std::uint32_t>(picture.height), 1, 16, strips, shortCounts),
         2, "", "corrupt TIFF: strip "},
        {"damaged-jpeg.tif", jpegTiff, 2, "", "corrupt TIFF: "},
        {"promise.tif", tinyTiff(11585, 11585, 8, 11585, {std::string(10, 'x')}), 2, "",
         "corrupt TIFF: 10 bytes of image data cannot hold 11585 x 11585 pixels"},
        {"big.tif", readFile(dir / "big.tif"), 0, "victim\n", blank},
        {"header.gif", gifHeader, 2, "", "GIF has no image"},
        {"tiny-frame.gif", tinyFrame, 2, "", "GIF refused: its first frame of 1 x 1 pixels covers too little of its 20000 x 6710 screen"},
        {"small-screen.gif", smallScreen, 0, "victim\n", blank},
        {"header.webp", webpHeader, 2, "", "corrupt WebP: "},
        {"anim.webp", readFile(dir / "anim.webp"), 0, "victim\n", blank},
        {"interlaced.png", interlaced, 0, "victim\n", blank},
        {"interlaced-promise.png", interlacedHuge, 2, "", "corrupt PNG: 8 bytes of image data cannot hold 11585 x 11585 pixels"},
        {"rle8.bmp", readFile(dir / "rle8.bmp"), 0, "victim\n", blank},
        {"rle4.bmp", rle4Bmp(picture), 0, "victim\n", blank},
        {"rle4-cut.bmp", rle4Bmp(picture).substr(0, 200), 2, "", "corrupt BMP: file is truncated"},
        {"rle4-short.bmp", rle4Bmp(picture).substr(0, rle4Bmp(picture).size() - 40), 2, "", "corrupt BMP: run-length data does not fit the image"},
        {"alpha0.bmp", readFile(dir / "alpha0.bmp"), 0, "victim\n", blank},
        {"eci-high.pgm", readFile(dir / "eci-high.pgm"), 1, "", "no QR code found"},
        {"eci-top.pgm", readFile(dir / "eci-top.pgm"), 0, "victim\n", blank},
    };
    // Sound but unusual files have to give the text with nothing on stderr, and the others one
    // line and the stated status. An ECI number out of range counts as no code found, so its
    // status is 1 and not 2.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        writeFile(dir / c.file, c.bytes);
        const Outcome r = run(cli + " decode " + c.file);
        EXPECT_EQ(r.exit, c.exit) << r.err;
        EXPECT_EQ(r.out, c.out);
        if (c.err.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.err.rfind("tesmo-cli: " + std::string(c.file) + ": " + c.err, 0), 0u) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            // Refused before the picture is stored: far below the 512 MiB a promised picture would take.
            long peak = 0;
            // A second run of the same command, since run() goes through other processes and
            // measures nothing. The status must be the same, or the peak would belong to a
            // different outcome.
            EXPECT_EQ(runMeasured(cli + " decode " + c.file, peak).exit, c.exit);
            EXPECT_LT(peak, 100 * 1024) << "KiB";
        }
    }
}

// JSON parses in a strict reader whatever the file names and the character set give.
TEST_F(CliTest, JsonIsValidUtf8WhateverTheNamesAndTheCharset) {
    writeSymbol("Gr\xfc\xdf" "e", "latin.pgm");  // ISO-8859-1 bytes
    // Three kinds of invalid UTF-8: the bytes FF FE, which occur in no character, C0 AF, a longer
    // form than allowed, and ED A0 80, half of a surrogate pair. A Linux file name may hold them,
    // but a JSON text may not.
    const std::string badName = "bad-\xff\xfe-\xc0\xaf-\xed\xa0\x80.pgm";
    fs::copy_file(dir / "latin.pgm", dir / badName);
    for (const std::string& arguments : {"--json " + quote(badName), std::string("--json --charset utf8 latin.pgm"),
                                         std::string("--json --charset UTF8 latin.pgm")}) {
        SCOPED_TRACE(arguments);
        // The semicolon makes the status Python's and leaves decode's unseen. Opening the file
        // with strict UTF-8 is the real check: one invalid byte raises an error and the status is
        // no longer 0.
        const Outcome r = run(cli + " decode " + arguments + " > out.json; " + quote(PYTHON3) +
                              " -c 'import json,sys; d=json.loads(open(\"out.json\", encoding=\"utf-8\", errors=\"strict\").read()); print(d[0][\"text\"])'");
        EXPECT_EQ(r.exit, 0) << r.err;
        EXPECT_FALSE(r.out.empty());
    }
    // Each invalid byte becomes one replacement character, 2 + 2 + 3 = 7 in all, written as an
    // ASCII escape. The backslashes are halved by C++ and again by grep's pattern, which leaves
    // one to be matched. grep -c prints the number of lines that match.
    EXPECT_EQ(run(cli + " decode --json " + quote(badName) + " | grep -c 'bad-\\\\uFFFD\\\\uFFFD-\\\\uFFFD\\\\uFFFD-\\\\uFFFD\\\\uFFFD\\\\uFFFD.pgm'").out, "1\n");
}

// ---- usage ----

TEST_F(CliTest, HelpVersionAndBadUsage) {
    Outcome r = run(cli + " --help");
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(r.out.rfind("Usage: tesmo-cli encode", 0), 0u) << r.out;
    r = run(cli + " --version");
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(r.out, "tesmo-cli " TESMO_VERSION "\n");

    const struct { std::string arguments; const char* reason; } cases[] = {
        {"", "missing command (encode or decode)"},
        {"scan", "unknown command 'scan' (encode or decode)"},
        {"encode --colour hi", "unknown option '--colour'"},
        {"encode -s 0 hi", "module size must be a whole number from 1 to 100, not '0'"},
        {"decode -o x.png a.png", "option '-o' is not for decode"},
    };
    // Wrong usage gives one line with the reason and one that points to the help, on stderr only,
    // so a script that reads stdout gets nothing it could take for a result.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        r = run(cli + " " + c.arguments);
        EXPECT_EQ(r.exit, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, std::string("tesmo-cli: ") + c.reason + "\nTry 'tesmo-cli --help'.\n");
    }
    r = run(cli + " encode hi -o picture.gif");
    EXPECT_EQ(r.exit, 2);
    // The type follows from the ending of the name, and an unknown one is refused before the file
    // is created.
    EXPECT_NE(r.err.find("picture.gif: unknown file type"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "picture.gif"));
}

// ---- failing output ----

TEST_F(CliTest, FailedWritesLeaveNoPartialFile) {
    // A folder of its own for the output, because the captured stderr lies in the test's
    // directory. Here an empty folder really means that nothing was left.
    fs::create_directories(dir / "out");
    const std::string longText = std::string(2900, 'q');
    writeFile(dir / "long.txt", longText);

    // A 4 KiB file size limit stops the SVG (well over 100 KiB) halfway through.
    Outcome r = run("ulimit -f 4; " + cli + " encode -o out/big.svg < long.txt");
    // Going over the limit raises SIGXFSZ, which ends a program by default. A status of 2 with
    // this message is possible only if tesmo-cli outlives the signal and sees the write fail.
    EXPECT_EQ(r.exit, 2);
    EXPECT_EQ(r.err, "tesmo-cli: out/big.svg: File too large\n");
    EXPECT_TRUE(fs::is_empty(dir / "out"));

    writeFile(dir / "out" / "big.svg", "old contents");
    r = run("ulimit -f 4; " + cli + " encode -o out/big.svg < long.txt");
    EXPECT_EQ(r.exit, 2);
    // The old file must come through a failed write unharmed, so it may not be emptied or written
    // over before the new contents are complete.
    EXPECT_EQ(readFile(dir / "out" / "big.svg"), "old contents");
    // One entry means that only big.svg itself is there and no temporary file remains beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 1);

    r = run(cli + " encode hi -o missing/x.png");
    EXPECT_EQ(r.exit, 2);
    EXPECT_EQ(r.err, "tesmo-cli: missing/x.png: No such file or directory\n");

    r = run(cli + " encode hi -t png -o /dev/full");
    EXPECT_EQ(r.exit, 2);
    // /dev/full accepts being opened and fails each write, so this tests the write itself and not
    // the opening.
    EXPECT_EQ(r.err, "tesmo-cli: /dev/full: No space left on device\n");

    writeSymbol("to nowhere", "a.pgm");
    // Short output may wait in a buffer until the program ends, and then the error appears only at
    // the last flush. Both commands have to check that before they report success.
    for (const std::string& command : {cli + " encode hi > /dev/full", cli + " decode a.pgm > /dev/full"}) {
        SCOPED_TRACE(command);
        r = run(command);
        EXPECT_EQ(r.exit, 2);
        EXPECT_EQ(r.err, "tesmo-cli: standard output: write failed\n");
    }
}

TEST_F(CliTest, OutputKeepsWriteProtectionAndWritesThroughLinks) {
    writeFile(dir / "protected.png", "old contents");
    // Readable by all and writable by nobody. The test makes no exception for root, whom the
    // system would let write regardless, so the refusal is expected there as well.
    fs::permissions(dir / "protected.png", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_symlink("protected.png", dir / "to-protected.png");
    for (const char* name : {"protected.png", "to-protected.png"}) {
        SCOPED_TRACE(name);
        const Outcome r = run(cli + " encode new -o " + name);
        EXPECT_EQ(r.exit, 2);
        // The message gives the name the user typed, the link's own where a link was used, not
        // that of the file behind it.
        EXPECT_EQ(r.err, std::string("tesmo-cli: ") + name + ": not writable\n");
        EXPECT_EQ(readFile(dir / "protected.png"), "old contents");
    }

    // Links stay links, in chains and in other folders, and the file they name gets the code.
    writeFile(dir / "real.png", "old");
    fs::create_symlink("real.png", dir / "link.png");
    fs::create_symlink("link.png", dir / "chain.png");
    fs::create_directories(dir / "sub");
    fs::create_symlink("../real.png", dir / "sub" / "relative.png");
    fs::create_symlink(dir / "real.png", dir / "sub" / "absolute.png");
    fs::create_symlink("created.png", dir / "dangling.png");
    const struct { std::string link; fs::path target; } links[] = {
        {"link.png", "real.png"},
        {"chain.png", "real.png"},
        {"sub/relative.png", "real.png"},
        {"sub/absolute.png", "real.png"},
        {"dangling.png", "created.png"},
    };
    for (const auto& l : links) {
        SCOPED_TRACE(l.link);
        const fs::path before = fs::read_symlink(dir / l.link);
        // The text encoded is the name of the link. Four of the links lead to real.png, so the
        // text read back shows that this very command wrote the file and not the one before.
        const Outcome r = run(cli + " encode " + quote(l.link) + " -o " + quote(l.link));
        EXPECT_EQ(r.exit, 0) << r.err;
        EXPECT_TRUE(fs::is_symlink(dir / l.link));
        // The link must hold the same text as before, relative or absolute. Replacing it with a
        // link to the resolved path would fail here.
        EXPECT_EQ(fs::read_symlink(dir / l.link), before);
        EXPECT_EQ(zbar(l.target.string()), l.link);
    }

    fs::create_symlink("loop-b.png", dir / "loop-a.png");
    fs::create_symlink("loop-a.png", dir / "loop-b.png");
    const Outcome r = run(cli + " encode x -o loop-a.png");
    EXPECT_EQ(r.exit, 2);
    EXPECT_EQ(r.err, "tesmo-cli: loop-a.png: Too many levels of symbolic links\n");

    // Lists the whole tree, so that a temporary file left in any folder is found. The names are
    // sorted because a directory is read in no fixed order. A new file in this test has to be
    // added to the list.
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".stderr", "absolute.png", "chain.png", "created.png", "dangling.png",
                                               "link.png", "loop-a.png", "loop-b.png", "protected.png", "real.png",
                                               "relative.png", "sub", "to-protected.png"}));
}

TEST_F(CliTest, OutputPathsAreWrittenAsTheUserMeansThem) {
    const bool root = geteuid() == 0;
    // A temporary file whose name is this one with something added would be longer than the file
    // system allows, so the output must be possible without such a name.
    const std::string longName = std::string(251, 'n') + ".png";  // 255 bytes, the longest ext4 name
    // Returns its results through references because ASSERT needs a function that returns void.
    // The mask keeps the permission bits with set-user, set-group and sticky, and drops the file
    // type.
    const auto owner = [&](const fs::path& path, uid_t& uid, gid_t& gid, mode_t& mode) {
        struct stat status {};
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        uid = status.st_uid, gid = status.st_gid, mode = status.st_mode & 07777;
    };
    // Each row is used in the same order: prepare the files, run the command, check the result.
    // The functions hold references to longName, owner and the fixture, so the rows are valid only
    // inside this test.
    const struct {
        const char* what;
        bool needsRoot;
        std::function<void()> prepare;
        std::string command;
        std::function<void()> check;
    } rows[] = {
        {"a name of 255 bytes", false, [] {}, cli + " encode long -o " + longName,
         [&] { EXPECT_EQ(zbar(longName), "long"); }},
        {"a hard link keeps both names on one file", false,
         [&] {
             writeFile(dir / "linked.png", "old");
             fs::create_hard_link(dir / "linked.png", dir / "other-name.png");
         },
         cli + " encode linked -o linked.png",
         [&] {
             // Putting a new file in place of the old would leave a count of 1 and the old
             // contents under the other name. The file therefore has to be written in place, which
             // the next check confirms through the second name.
             EXPECT_EQ(fs::hard_link_count(dir / "linked.png"), 2u);
             EXPECT_EQ(zbar("other-name.png"), "linked");
         }},
        {"run as root, the replaced file keeps its owner and mode", true,
         [&] {
             writeFile(dir / "owned.png", "old");
             ASSERT_EQ(::chown((dir / "owned.png").c_str(), 65534, 65534), 0);
             ASSERT_EQ(::chmod((dir / "owned.png").c_str(), 0640), 0);
         },
         cli + " encode owned -o owned.png",
         [&] {
             uid_t uid = 0;
             gid_t gid = 0;
             mode_t mode = 0;
             owner(dir / "owned.png", uid, gid, mode);
             EXPECT_EQ(uid, 65534u);
             EXPECT_EQ(gid, 65534u);
             // A file newly created by root would belong to root and have the default mode. Owner,
             // group and mode therefore have to be carried over when the contents are replaced.
             EXPECT_EQ(mode, 0640u);
             EXPECT_EQ(zbar("owned.png"), "owned");
         }},
        {"a writable file in a folder the user cannot write", true,
         [&] {
             fs::create_directories(dir / "locked");
             writeFile(dir / "locked" / "mine.png", "old");
             ASSERT_EQ(::chown((dir / "locked" / "mine.png").c_str(), 65534, 65534), 0);
             ASSERT_EQ(::chmod((dir / "locked").c_str(), 0755), 0);
         },
         // nobody may write the file but not the folder, which is root's
         "setpriv --reuid=65534 --regid=65534 --clear-groups " + cli + " encode mine -o locked/mine.png",
         [&] {
             EXPECT_EQ(zbar("locked/mine.png"), "mine");
             // The folder belongs to root, so no temporary file can be created in it. The file
             // itself has to be written, and it must remain the only entry.
             EXPECT_EQ(std::distance(fs::directory_iterator(dir / "locked"), fs::directory_iterator()), 1);
         }},
        {"-o /dev/stdout appended to a log", false, [&] { writeFile(dir / "log", "earlier lines\n"); },
         cli + " encode appended -t png -o /dev/stdout >> log",
         [&] {
             const std::string log = readFile(dir / "log");
             // If the output were opened anew and emptied, the earlier line would be gone. The PNG
             // must start right behind it.
             ASSERT_EQ(log.rfind("earlier lines\n\x89PNG", 0), 0u);
             // "earlier lines" and its newline are 14 bytes, and the rest is the picture.
             writeFile(dir / "tail.png", log.substr(14));
             EXPECT_EQ(zbar("tail.png"), "appended");
         }},
        {"a named pipe is written into, not replaced", false,
         [&] { ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0); },
         "timeout 20 cat fifo > from-fifo.png & " + cli + " encode piped -t png -o fifo; status=$?; wait; exit $status",
         [&] {
             // The reader runs in the background, since opening a pipe for writing waits for one,
             // and its timeout keeps the test from hanging. The command keeps encode's status,
             // then waits until the reader has written its file, and only then can the picture be
             // checked.
             EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
             EXPECT_EQ(zbar("from-fifo.png"), "piped");
         }},
        {"a character device is written into, not replaced", false, [] {}, cli + " encode gone -t png -o /dev/null",
         [] { EXPECT_TRUE(fs::is_character_file("/dev/null")); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.needsRoot && !root) {
            // Says which rows were left out, since a run without root otherwise looks the same as
            // a complete one.
            std::cout << "not run, needs root: " << row.what << "\n";
            continue;
        }
        row.prepare();
        const Outcome r = run(row.command);
        EXPECT_EQ(r.exit, 0) << r.err;
        EXPECT_EQ(r.err, "");
        row.check();
    }
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        // Only names starting with a dot are looked at here, so the rows can create ordinary files
        // freely. The dot file .stderr comes from run() and is expected.
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == ".stderr" || name[0] != '.') << "left behind: " << name;
    }
}

// ---- terminals ----

TEST_F(CliTest, TerminalsSeeControlsEscapedPipesAndRawGetBytes) {
    // An escape sequence, a bell, the two UTF-8 bytes of U+009B, a carriage return and a tab. The
    // literal is split before the 2 because that digit would be taken into the escape.
    const std::string payload = "a\x1b[31mred\x07 \xc2\x9b" "2J\rZ\ttab";
    writeFile(dir / "payload.bin", payload);
    ASSERT_EQ(run(cli + " encode -o hostile.png < payload.bin").exit, 0);
    // Not UTF-8: read as ISO-8859-1, whose byte 0x9B is a C1 control too.
    writeFile(dir / "latin.bin", "\x9b" "2J\xe9");
    ASSERT_EQ(run(cli + " encode -o latin.png < latin.bin").exit, 0);

    Outcome r = runOnTerminal(cli + " decode hostile.png");
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "a\\x1B[31mred\\x07 \\u009B2J\\x0DZ\ttab\r\n");
    r = runOnTerminal(cli + " decode hostile.png latin.png");
    EXPECT_EQ(r.out, "hostile.png: a\\x1B[31mred\\x07 \\u009B2J\\x0DZ\ttab\r\n"
                     "latin.png: \\u009B2J\xc3\xa9\r\n");
    r = runOnTerminal(cli + " decode --raw hostile.png");
    // --raw passes the bytes through unchanged even on a terminal, and no line end is added.
    EXPECT_EQ(r.out, payload);
    r = runOnTerminal(cli + " decode --raw latin.png");
    EXPECT_EQ(r.out, "\x9b" "2J\xe9");
    r = run(cli + " decode hostile.png latin.png");
    // Into a pipe nothing is escaped, but the text is still converted: the Latin-1 bytes 9B and E9
    // arrive as the UTF-8 sequences C2 9B and C3 A9.
    EXPECT_EQ(r.out, "hostile.png: " + payload + "\nlatin.png: \xc2\x9b" "2J\xc3\xa9\n");

    // Without -o a terminal gets the picture as text, and never a PNG.
    r = runOnTerminal(cli + " encode hello");
    EXPECT_EQ(r.exit, 0);
    // The picture begins with full blocks, so the light quiet zone is drawn in the terminal's
    // foreground colour.
    EXPECT_EQ(r.out.rfind("\xe2\x96\x88\xe2\x96\x88", 0), 0u);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 15);  // 29 module rows, two a line
    r = runOnTerminal(cli + " encode -t png hello");
    EXPECT_EQ(r.exit, 2);
    // Looked for in out, because on the terminal stderr and stdout are one stream.
    EXPECT_EQ(r.out, "tesmo-cli: not writing a PNG to a terminal; use -o FILE or a pipe\r\n");
    r = runOnTerminal(cli + " decode");
    EXPECT_EQ(r.exit, 2);
    // With a terminal as its stdin and no file named, decode refuses at once instead of waiting
    // for someone to type a picture.
    EXPECT_EQ(r.out.rfind("tesmo-cli: decode needs a FILE", 0), 0u) << r.out;
}

}  // namespace
