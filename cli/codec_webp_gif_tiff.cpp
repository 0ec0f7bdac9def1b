// GIF, WebP and TIFF through their reference libraries, from memory.
#include <gif_lib.h>
#include <tiffio.h>
#include <webp/decode.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "cli/codec_formats.h"

namespace cli {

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
        if (gif) DGifCloseFile(gif, nullptr);
    }
};

std::string gifError(int code) {
    const char* text = GifErrorString(code);
    return std::string("corrupt GIF: ") + (text ? text : "unreadable");
}

// Copies the first frame onto the canvas, in the colours of its table; transparent and
// uncovered pixels stay white. Record by record, so that no frame larger than the canvas is
// ever allocated.
bool readGif(GifFileType* gif, BgrxImage& image, std::string& error) {
    int transparent = -1;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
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
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) {
                error = gifError(gif->Error);
                return false;
            }
            while (block) {
                if (code == GRAPHICS_EXT_FUNC_CODE && block[0] >= 4) {
                    GraphicsControlBlock control;
                    if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparent = control.TransparentColor;
                }
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
                    error = gifError(gif->Error);
                    return false;
                }
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR) {
            error = gifError(gif->Error);
            return false;
        }
        const GifImageDesc& frame = gif->Image;
        const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
        if (!colours || frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0 ||
            frame.Left + frame.Width > image.width || frame.Top + frame.Height > image.height) {
            error = "corrupt GIF: frame without colours or outside the image";
            return false;
        }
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
            if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) {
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
    GifInput input{&bytes, 0};
    int code = 0;
    GifFile file;
    file.gif = DGifOpen(&input, gifRead, &code);
    if (!file.gif) {
        error = gifError(code);
        return false;
    }
    if (!checkImageSize(static_cast<std::uint64_t>(std::max(0, file.gif->SWidth)),
                        static_cast<std::uint64_t>(std::max(0, file.gif->SHeight)), error))
        return false;
    BgrxImage decoded;
    allocateImage(decoded, file.gif->SWidth, file.gif->SHeight);
    std::fill(decoded.pixels.begin(), decoded.pixels.end(), std::uint8_t{255});
    if (!readGif(file.gif, decoded, error)) return false;
    image = std::move(decoded);
    return true;
}

// ---- WebP ----

bool decodeWebp(const std::string& bytes, BgrxImage& image, std::string& error) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    int width = 0, height = 0;
    if (!WebPGetInfo(data, bytes.size(), &width, &height)) {
        error = "corrupt WebP: unreadable header";
        return false;
    }
    if (!checkImageSize(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), error)) return false;
    BgrxImage decoded;
    allocateImage(decoded, width, height);
    if (!WebPDecodeBGRAInto(data, bytes.size(), decoded.pixels.data(), decoded.pixels.size(), width * 4)) {
        error = "corrupt WebP: file is truncated or damaged";
        return false;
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
    if (input->error.empty()) {
        char text[256];
        std::vsnprintf(text, sizeof text, format, arguments);
        input->error = text;
    }
    return 1;
}

int tiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffFile {
    TIFF* tiff = nullptr;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    ~TiffFile() {
        if (tiff) TIFFClose(tiff);
        TIFFOpenOptionsFree(options);
    }
};

}  // namespace

bool decodeTiff(const std::string& bytes, BgrxImage& image, std::string& error) {
    TiffInput input{&bytes, 0, {}};
    TiffFile file;
    TIFFOpenOptionsSetErrorHandlerExtR(file.options, tiffError, &input);
    TIFFOpenOptionsSetWarningHandlerExtR(file.options, tiffWarning, &input);
    // No single buffer of the library's own beyond the pixel limit.
    TIFFOpenOptionsSetMaxSingleMemAlloc(file.options, static_cast<tmsize_t>(maxPixelBytes));
    file.tiff = TIFFClientOpenExt("memory", "rm", &input, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize, nullptr,
                                  nullptr, file.options);
    std::uint32_t width = 0, height = 0;
    if (!file.tiff || !TIFFGetField(file.tiff, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(file.tiff, TIFFTAG_IMAGELENGTH, &height)) {
        error = "corrupt TIFF: " + (input.error.empty() ? std::string("unreadable header") : input.error);
        return false;
    }
    if (!checkImageSize(width, height, error)) return false;
    BgrxImage decoded;
    allocateImage(decoded, static_cast<int>(width), static_cast<int>(height));
    // Red in the low byte of each 32-bit word, whatever the machine: the library packs them so.
    auto* raster = reinterpret_cast<std::uint32_t*>(decoded.pixels.data());
    if (!TIFFReadRGBAImageOriented(file.tiff, width, height, raster, ORIENTATION_TOPLEFT, 0)) {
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
