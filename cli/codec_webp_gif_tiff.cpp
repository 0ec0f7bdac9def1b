// GIF, WebP and TIFF through their reference libraries, from memory.
#include <gif_lib.h>
#include <tiffio.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "cli/codec_formats.h"
#include "cli/codec_library.h"

namespace cli {

// ---- The libraries ----

// Every function of each library that is called here, by its own name.
#define TESMO_GIF_FUNCTIONS(F)                                                                                 \
    F(DGifOpen) F(DGifCloseFile) F(GifErrorString) F(DGifGetRecordType) F(DGifGetExtension) F(DGifExtensionToGCB) \
    F(DGifGetExtensionNext) F(DGifGetImageDesc) F(DGifGetLine)
#define TESMO_TIFF_FUNCTIONS(F)                                                                                   \
    F(TIFFOpenOptionsAlloc) F(TIFFOpenOptionsFree) F(TIFFOpenOptionsSetErrorHandlerExtR)                            \
    F(TIFFOpenOptionsSetWarningHandlerExtR) F(TIFFOpenOptionsSetMaxSingleMemAlloc) F(TIFFClientOpenExt) F(TIFFGetField) \
    F(TIFFGetFieldDefaulted) F(TIFFIsTiled) F(TIFFNumberOfTiles) F(TIFFNumberOfStrips) F(TIFFGetStrileOffset)       \
    F(TIFFGetStrileByteCount) F(TIFFTileSize64) F(TIFFVStripSize64) F(TIFFReadRGBAImageOriented) F(TIFFClose)
// The headers' inline wrappers call the ...Internal functions with the headers' ABI version;
// they are called so here.
#define TESMO_WEBP_FUNCTIONS(F) F(WebPGetInfo) F(WebPGetFeaturesInternal) F(WebPDecodeBGRA) F(WebPFree)
#define TESMO_WEBPDEMUX_FUNCTIONS(F)                                                                     \
    F(WebPAnimDecoderOptionsInitInternal) F(WebPAnimDecoderNewInternal) F(WebPAnimDecoderGetInfo) \
    F(WebPAnimDecoderGetNext) F(WebPAnimDecoderDelete)

#define TESMO_POINTER(name) decltype(&::name) name = nullptr;
#define TESMO_LIBRARY(Name, FUNCTIONS) \
    struct Name {                      \
        FUNCTIONS(TESMO_POINTER)       \
        std::string error;             \
    };
TESMO_LIBRARY(GifLibrary, TESMO_GIF_FUNCTIONS)
TESMO_LIBRARY(TiffLibrary, TESMO_TIFF_FUNCTIONS)
TESMO_LIBRARY(WebpLibrary, TESMO_WEBP_FUNCTIONS)
TESMO_LIBRARY(WebpDemuxLibrary, TESMO_WEBPDEMUX_FUNCTIONS)

namespace {

// Each table is filled once, on first use; error says why a library cannot be used.
#if defined(TESMO_GIF_SONAME)
#define TESMO_FIND(name) &&library.find(#name, functions.name, functions.error)
#define TESMO_LOAD(Name, FUNCTIONS, soname)                                \
    const Name& load##Name() {                                             \
        static const Name table = [] {                                     \
            Name functions;                                                \
            SharedLibrary library;                                         \
            if (library.open(soname, functions.error)) (void)(true FUNCTIONS(TESMO_FIND)); \
            return functions;                                              \
        }();                                                               \
        return table;                                                      \
    }
TESMO_LOAD(GifLibrary, TESMO_GIF_FUNCTIONS, TESMO_GIF_SONAME)
TESMO_LOAD(TiffLibrary, TESMO_TIFF_FUNCTIONS, TESMO_TIFF_SONAME)
TESMO_LOAD(WebpLibrary, TESMO_WEBP_FUNCTIONS, TESMO_WEBP_SONAME)
TESMO_LOAD(WebpDemuxLibrary, TESMO_WEBPDEMUX_FUNCTIONS, TESMO_WEBPDEMUX_SONAME)
#else
#define TESMO_LINKED(name) functions.name = ::name;
#define TESMO_LOAD(Name, FUNCTIONS, soname) \
    const Name& load##Name() {              \
        static const Name table = [] {      \
            Name functions;                 \
            FUNCTIONS(TESMO_LINKED)         \
            return functions;               \
        }();                                \
        return table;                       \
    }
TESMO_LOAD(GifLibrary, TESMO_GIF_FUNCTIONS, "")
TESMO_LOAD(TiffLibrary, TESMO_TIFF_FUNCTIONS, "")
TESMO_LOAD(WebpLibrary, TESMO_WEBP_FUNCTIONS, "")
TESMO_LOAD(WebpDemuxLibrary, TESMO_WEBPDEMUX_FUNCTIONS, "")
#endif

// False, with the reason, when a library that a format needs cannot be used.
bool usable(const std::string& libraryError, const char* format, std::string& error) {
    if (libraryError.empty()) return true;
    error = std::string("cannot read ") + format + " files: " + libraryError;
    return false;
}

}  // namespace

// ---- GIF ----

namespace {

struct GifInput {
    const std::string* bytes = nullptr;
    std::size_t offset = 0;
};

int gifRead(GifFileType* gif, GifByteType* out, int length) {
    auto* input = static_cast<GifInput*>(gif->UserData);
    const std::size_t left = input->bytes->size() - input->offset;
    const std::size_t n = length < 0 ? 0 : std::min(left, static_cast<std::size_t>(length));
    std::memcpy(out, input->bytes->data() + input->offset, n);
    input->offset += n;
    return static_cast<int>(n);
}

struct GifFile {
    GifFileType* gif = nullptr;
    ~GifFile() {
        if (gif) loadGifLibrary().DGifCloseFile(gif, nullptr);
    }
};

std::string gifError(int code) {
    const char* text = loadGifLibrary().GifErrorString(code);
    return std::string("corrupt GIF: ") + (text ? text : "unreadable");
}

// No LZW code gives more than 4096 pixels, and a code takes at least a byte's worth of bits
// on average in any real file: a frame larger than this cannot be in the bytes that are left.
constexpr std::uint64_t maxGifPixelsPerByte = 4096;

// Copies the first frame onto the canvas, in the colours of its table; transparent and
// uncovered pixels stay white. The canvas is the logical screen, grown to hold a frame larger
// than it (as other readers do), and it is allocated only when the frame is known and its data
// can fill it. Record by record, so that no frame is allocated whole.
bool readGif(GifFileType* gif, const GifInput& input, BgrxImage& image, std::string& error) {
    const GifLibrary& giflib = loadGifLibrary();
    int transparent = -1;
    for (;;) {
        GifRecordType type;
        if (giflib.DGifGetRecordType(gif, &type) == GIF_ERROR) {
            error = gifError(gif->Error);
            return false;
        }
        if (type == TERMINATE_RECORD_TYPE) {
            error = "GIF has no image";
            return false;
        }
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (giflib.DGifGetExtension(gif, &code, &block) == GIF_ERROR) {
                error = gifError(gif->Error);
                return false;
            }
            while (block) {
                if (code == GRAPHICS_EXT_FUNC_CODE && block[0] >= 4) {
                    GraphicsControlBlock control;
                    if (giflib.DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparent = control.TransparentColor;
                }
                if (giflib.DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
                    error = gifError(gif->Error);
                    return false;
                }
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) continue;
        if (giflib.DGifGetImageDesc(gif) == GIF_ERROR) {
            error = gifError(gif->Error);
            return false;
        }
        const GifImageDesc& frame = gif->Image;
        const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
        if (!colours || frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0) {
            error = "corrupt GIF: frame without colours or pixels";
            return false;
        }
        const std::uint64_t width = std::max<std::uint64_t>(static_cast<std::uint64_t>(std::max(0, gif->SWidth)),
                                                            static_cast<std::uint64_t>(frame.Left) + static_cast<std::uint64_t>(frame.Width));
        const std::uint64_t height = std::max<std::uint64_t>(static_cast<std::uint64_t>(std::max(0, gif->SHeight)),
                                                             static_cast<std::uint64_t>(frame.Top) + static_cast<std::uint64_t>(frame.Height));
        if (!checkImageSize(width, height, error)) return false;
        const std::uint64_t framePixels = static_cast<std::uint64_t>(frame.Width) * static_cast<std::uint64_t>(frame.Height);
        const std::uint64_t left = input.bytes->size() - input.offset;
        if (framePixels > left * maxGifPixelsPerByte) {
            error = "corrupt GIF: " + std::to_string(left) + " bytes of data cannot hold a frame of " +
                    std::to_string(frame.Width) + " x " + std::to_string(frame.Height) + " pixels";
            return false;
        }
        // What the frame leaves uncovered is blank: a small frame on a vast screen is all blank.
        constexpr std::uint64_t blankAllowed = std::uint64_t{16} << 20;
        if (width * height - framePixels > std::max(blankAllowed, 15 * framePixels)) {
            error = "GIF refused: its first frame of " + std::to_string(frame.Width) + " x " + std::to_string(frame.Height) +
                    " pixels covers too little of its " + std::to_string(width) + " x " + std::to_string(height) + " screen";
            return false;
        }
        allocateImage(image, static_cast<int>(width), static_cast<int>(height));
        std::fill(image.pixels.begin(), image.pixels.end(), std::uint8_t{255});
        std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
        // Interlaced rows come in four passes.
        std::vector<int> rows;
        if (frame.Interlace) {
            const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = starts[pass]; y < frame.Height; y += steps[pass]) rows.push_back(y);
        } else {
            for (int y = 0; y < frame.Height; ++y) rows.push_back(y);
        }
        for (const int y : rows) {
            if (giflib.DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) {
                error = gifError(gif->Error);
                return false;
            }
            std::uint8_t* out = image.pixels.data() +
                                (static_cast<std::size_t>(frame.Top + y) * static_cast<std::size_t>(image.width) +
                                 static_cast<std::size_t>(frame.Left)) * 4;
            for (int x = 0; x < frame.Width; ++x, out += 4) {
                const int index = line[static_cast<std::size_t>(x)];
                if (index == transparent || index >= colours->ColorCount) continue;
                const GifColorType& c = colours->Colors[index];
                out[0] = c.Blue, out[1] = c.Green, out[2] = c.Red;
            }
        }
        return true;
    }
}

}  // namespace

bool decodeGif(const std::string& bytes, BgrxImage& image, std::string& error) {
    const GifLibrary& giflib = loadGifLibrary();
    if (!usable(giflib.error, "GIF", error)) return false;
    GifInput input{&bytes, 0};
    int code = 0;
    GifFile file;
    file.gif = giflib.DGifOpen(&input, gifRead, &code);
    if (!file.gif) {
        error = gifError(code);
        return false;
    }
    if (!checkImageSize(static_cast<std::uint64_t>(std::max(0, file.gif->SWidth)),
                        static_cast<std::uint64_t>(std::max(0, file.gif->SHeight)), error))
        return false;
    BgrxImage decoded;
    if (!readGif(file.gif, input, decoded, error)) return false;
    image = std::move(decoded);
    return true;
}

// ---- WebP ----

namespace {

// The first frame of an animated WebP on its canvas, blue, green, red, alpha.
bool firstWebpFrame(const std::string& bytes, std::vector<std::uint8_t>& pixels, int& width, int& height, std::string& error) {
    const WebpDemuxLibrary& libwebpdemux = loadWebpDemuxLibrary();
    if (!usable(libwebpdemux.error, "animated WebP", error)) return false;
    WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
    WebPAnimDecoderOptions options;
    if (!libwebpdemux.WebPAnimDecoderOptionsInitInternal(&options, WEBP_DEMUX_ABI_VERSION)) return false;
    options.color_mode = MODE_BGRA;
    options.use_threads = 0;
    WebPAnimDecoder* decoder = libwebpdemux.WebPAnimDecoderNewInternal(&data, &options, WEBP_DEMUX_ABI_VERSION);
    WebPAnimInfo info;
    std::uint8_t* frame = nullptr;
    int timestamp = 0;
    const bool ok = decoder && libwebpdemux.WebPAnimDecoderGetInfo(decoder, &info) &&
                    checkImageSize(info.canvas_width, info.canvas_height, error) &&
                    libwebpdemux.WebPAnimDecoderGetNext(decoder, &frame, &timestamp);
    if (ok) {
        width = static_cast<int>(info.canvas_width);
        height = static_cast<int>(info.canvas_height);
        pixels.assign(frame, frame + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    } else if (error.empty()) {
        error = "corrupt WebP: animation is truncated or damaged";
    }
    libwebpdemux.WebPAnimDecoderDelete(decoder);
    return ok;
}

}  // namespace

bool decodeWebp(const std::string& bytes, BgrxImage& image, std::string& error) {
    const WebpLibrary& libwebp = loadWebpLibrary();
    if (!usable(libwebp.error, "WebP", error)) return false;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    int width = 0, height = 0;
    if (!libwebp.WebPGetInfo(data, bytes.size(), &width, &height)) {
        error = "corrupt WebP: unreadable header";
        return false;
    }
    if (!checkImageSize(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), error)) return false;
    WebPBitstreamFeatures features;
    if (libwebp.WebPGetFeaturesInternal(data, bytes.size(), &features, WEBP_DECODER_ABI_VERSION) != VP8_STATUS_OK) {
        error = "corrupt WebP: unreadable header";
        return false;
    }
    // An animation: its first frame, composed on its canvas by the demuxer.
    BgrxImage decoded;
    if (features.has_animation) {
        if (!firstWebpFrame(bytes, decoded.pixels, width, height, error)) return false;
        decoded.width = width;
        decoded.height = height;
    } else {
        // The library allocates the pixels and writes them as it decodes: a header without its
        // data costs untouched memory only, and the copy is made once the picture is whole.
        int decodedWidth = 0, decodedHeight = 0;
        std::uint8_t* pixels = libwebp.WebPDecodeBGRA(data, bytes.size(), &decodedWidth, &decodedHeight);
        if (!pixels || decodedWidth != width || decodedHeight != height) {
            libwebp.WebPFree(pixels);
            error = "corrupt WebP: file is truncated or damaged";
            return false;
        }
        decoded.width = width;
        decoded.height = height;
        decoded.pixels.assign(pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
        libwebp.WebPFree(pixels);
    }
    compositeOnWhite(decoded.pixels);
    image = std::move(decoded);
    return true;
}

// ---- TIFF ----

namespace {

struct TiffInput {
    const std::string* bytes = nullptr;
    toff_t offset = 0;
    std::string error;
    bool reading = false;  // past the header: a warning now means damaged pixel data
};

tmsize_t tiffRead(thandle_t handle, void* out, tmsize_t length) {
    auto* input = static_cast<TiffInput*>(handle);
    const toff_t size = input->bytes->size();
    if (length <= 0 || input->offset >= size) return 0;
    const toff_t n = std::min<toff_t>(size - input->offset, static_cast<toff_t>(length));
    std::memcpy(out, input->bytes->data() + input->offset, static_cast<std::size_t>(n));
    input->offset += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t tiffWrite(thandle_t, void*, tmsize_t) { return 0; }

toff_t tiffSeek(thandle_t handle, toff_t offset, int whence) {
    auto* input = static_cast<TiffInput*>(handle);
    const toff_t base = whence == SEEK_CUR ? input->offset : whence == SEEK_END ? input->bytes->size() : 0;
    input->offset = base + offset;
    return input->offset;
}

int tiffClose(thandle_t) { return 0; }
toff_t tiffSize(thandle_t handle) { return static_cast<TiffInput*>(handle)->bytes->size(); }

// The first error is kept for the message; warnings (unknown tags and the like) are dropped.
int tiffError(TIFF*, void* user, const char*, const char* format, va_list arguments) {
    auto* input = static_cast<TiffInput*>(user);
    // Byte counts were checked before the pixels (checkTiffData); the library's complaints
    // about counts larger than a tile needs are about padding.
    if (input->reading && std::strstr(format, "byte count")) return 1;
    if (input->error.empty()) {
        char text[256];
        std::vsnprintf(text, sizeof text, format, arguments);
        input->error = text;
    }
    return 1;
}

// Before the pixels, warnings are about tags and are dropped; while they are read, a warning
// (a short strip, damaged JPEG data) means pixels that are not the file's, so it is an error.
int tiffWarning(TIFF* tiff, void* user, const char* module, const char* format, va_list arguments) {
    auto* input = static_cast<TiffInput*>(user);
    if (input->reading) return tiffError(tiff, user, module, format, arguments);
    return 1;
}

// Every strip or tile lies inside the file and holds data; uncompressed ones hold all their
// bytes. The sum of their sizes bounds how many pixels the file can fill.
bool checkTiffData(TIFF* tiff, std::uint64_t fileSize, std::uint64_t width, std::uint64_t height, std::string& error) {
    const TiffLibrary& libtiff = loadTiffLibrary();
    const bool tiled = libtiff.TIFFIsTiled(tiff) != 0;
    const std::uint32_t count = tiled ? libtiff.TIFFNumberOfTiles(tiff) : libtiff.TIFFNumberOfStrips(tiff);
    std::uint16_t compression = COMPRESSION_NONE;
    libtiff.TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t offset = libtiff.TIFFGetStrileOffset(tiff, i);
        const std::uint64_t size = libtiff.TIFFGetStrileByteCount(tiff, i);
        if (size == 0 || offset > fileSize || size > fileSize - offset) {
            error = "corrupt TIFF: " + std::string(tiled ? "tile " : "strip ") + std::to_string(i) + " is missing or cut short";
            return false;
        }
        if (compression == COMPRESSION_NONE) {
            std::uint64_t expected = 0;
            if (tiled) {
                expected = static_cast<std::uint64_t>(libtiff.TIFFTileSize64(tiff));
            } else {
                std::uint32_t rowsPerStrip = 0;
                libtiff.TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
                if (rowsPerStrip == 0 || rowsPerStrip > height) rowsPerStrip = static_cast<std::uint32_t>(height);
                const std::uint32_t perPlane = static_cast<std::uint32_t>((height + rowsPerStrip - 1) / rowsPerStrip);
                const std::uint64_t first = static_cast<std::uint64_t>(i % perPlane) * rowsPerStrip;
                const std::uint64_t rows = std::min<std::uint64_t>(rowsPerStrip, height - std::min(first, height));
                expected = static_cast<std::uint64_t>(libtiff.TIFFVStripSize64(tiff, static_cast<std::uint32_t>(rows)));
            }
            if (size < expected) {
                error = "corrupt TIFF: " + std::string(tiled ? "tile " : "strip ") + std::to_string(i) + " is cut short";
                return false;
            }
        }
        total += size;
    }
    if (count == 0) {
        error = "corrupt TIFF: no image data";
        return false;
    }
    // No compression a TIFF reader knows makes more than a few thousand pixels of a byte.
    constexpr std::uint64_t maxPixelsPerByte = 4096;
    if (width * height > total * maxPixelsPerByte) {
        error = "corrupt TIFF: " + std::to_string(total) + " bytes of image data cannot hold " + std::to_string(width) + " x " +
                std::to_string(height) + " pixels";
        return false;
    }
    return true;
}

struct TiffFile {
    TIFF* tiff = nullptr;
    TIFFOpenOptions* options = loadTiffLibrary().TIFFOpenOptionsAlloc();
    ~TiffFile() {
        const TiffLibrary& libtiff = loadTiffLibrary();
        if (tiff) libtiff.TIFFClose(tiff);
        libtiff.TIFFOpenOptionsFree(options);
    }
};

}  // namespace

bool decodeTiff(const std::string& bytes, BgrxImage& image, std::string& error) {
    const TiffLibrary& libtiff = loadTiffLibrary();
    if (!usable(libtiff.error, "TIFF", error)) return false;
    TiffInput input{&bytes, 0, {}};
    TiffFile file;
    libtiff.TIFFOpenOptionsSetErrorHandlerExtR(file.options, tiffError, &input);
    libtiff.TIFFOpenOptionsSetWarningHandlerExtR(file.options, tiffWarning, &input);
    // No single buffer of the library's own beyond the pixel limit.
    libtiff.TIFFOpenOptionsSetMaxSingleMemAlloc(file.options, static_cast<tmsize_t>(maxPixelBytes));
    file.tiff = libtiff.TIFFClientOpenExt("memory", "rm", &input, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize, nullptr,
                                  nullptr, file.options);
    std::uint32_t width = 0, height = 0;
    if (!file.tiff || !libtiff.TIFFGetField(file.tiff, TIFFTAG_IMAGEWIDTH, &width) || !libtiff.TIFFGetField(file.tiff, TIFFTAG_IMAGELENGTH, &height)) {
        error = "corrupt TIFF: " + (input.error.empty() ? std::string("unreadable header") : input.error);
        return false;
    }
    if (!checkImageSize(width, height, error)) return false;
    if (!checkTiffData(file.tiff, bytes.size(), width, height, error)) return false;
    BgrxImage decoded;
    allocateImage(decoded, static_cast<int>(width), static_cast<int>(height));
    input.reading = true;
    // Red in the low byte of each 32-bit word, whatever the machine: the library packs them so.
    auto* raster = reinterpret_cast<std::uint32_t*>(decoded.pixels.data());
    const bool read = libtiff.TIFFReadRGBAImageOriented(file.tiff, width, height, raster, ORIENTATION_TOPLEFT, 0) != 0;
    if (!read || !input.error.empty()) {
        error = "corrupt TIFF: " + (input.error.empty() ? std::string("file is truncated or damaged") : input.error);
        return false;
    }
    for (std::size_t i = 0; i < decoded.pixels.size(); i += 4) {
        std::uint32_t word;
        std::memcpy(&word, decoded.pixels.data() + i, 4);
        decoded.pixels[i] = static_cast<std::uint8_t>(TIFFGetB(word));
        decoded.pixels[i + 1] = static_cast<std::uint8_t>(TIFFGetG(word));
        decoded.pixels[i + 2] = static_cast<std::uint8_t>(TIFFGetR(word));
        decoded.pixels[i + 3] = static_cast<std::uint8_t>(TIFFGetA(word));
    }
    compositeOnWhite(decoded.pixels);
    image = std::move(decoded);
    return true;
}

}  // namespace cli
