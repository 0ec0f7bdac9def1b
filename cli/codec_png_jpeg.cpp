// PNG and JPEG with libpng and libjpeg-turbo. Both report errors by longjmp, so every
// object that must survive one lives in a state struct created before setjmp, and the
// functions that call setjmp hold nothing with a destructor of their own.
#include <algorithm>
#include <csetjmp>
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <cstring>
#include <memory>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "cli/codec.h"
#include "qr/decode/decode.h"

namespace cli {
namespace {

// One row of 32-bit pixels as grey levels at the end of grey.
void appendGreyLevels(qr::GrayImage& grey, const std::vector<std::uint8_t>& line) {
    const qr::GrayImage row = qr::grayFromBgrx(line.data(), grey.width, 1);
    grey.pixels.insert(grey.pixels.end(), row.pixels.begin(), row.pixels.end());
}

// ---- PNG reading ----

struct PngRead {
    const std::string* bytes = nullptr;
    std::size_t offset = 0;
    std::string error;
    bool refused = false;  // error is already a full sentence
    bool opaque = false;   // every pixel's alpha is the filler's 255
    BgrxImage image;
    std::unique_ptr<RowStore> rows;
    // Set for grey levels: rows in sequence go through one row of pixels straight to grey.
    qr::GrayImage* grey = nullptr;
    std::vector<std::uint8_t> line;
};

void pngFail(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngRead*>(png_get_error_ptr(png));
    state->error = message;
    png_longjmp(png, 1);
}

void pngIgnoreWarning(png_structp, png_const_charp) {}

void pngReadBytes(png_structp png, png_bytep out, std::size_t length) {
    auto* state = static_cast<PngRead*>(png_get_io_ptr(png));
    if (state->bytes->size() - state->offset < length) png_error(png, "file is truncated");
    std::memcpy(out, state->bytes->data() + state->offset, length);
    state->offset += length;
}

// The bytes of all image data chunks, read from the chunk list without decoding anything.
std::uint64_t imageDataBytes(const std::string& bytes) {
    std::uint64_t total = 0;
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
        std::uint64_t length = 0;
        for (std::size_t i = 0; i < 4; ++i) length = length << 8 | static_cast<unsigned char>(bytes[at + i]);
        if (bytes.compare(at + 4, 4, "IDAT") == 0) total += std::min<std::uint64_t>(length, bytes.size() - at - 8);
        if (length > bytes.size() - at - 12) break;
        at += static_cast<std::size_t>(length) + 12;
    }
    return total;
}

// Deflate makes at most 1032 bytes of one: data that cannot fill the picture is refused before
// a row is stored (an interlaced picture's first pass alone reaches every band of rows).
constexpr std::uint64_t maxDeflateRatio = 1032;

// The row just read, as grey levels at the end of the grey image (a frame of its own: nothing
// with a destructor lives where libpng may jump).
void appendGreyRow(PngRead& state) {
    if (!state.opaque) compositeOnWhite(state.line);
    appendGreyLevels(*state.grey, state.line);
}

bool readPng(png_structp png, png_infop info, PngRead& state) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, &state, pngReadBytes);
    // Reading the header allocates nothing per pixel, so any valid size may pass libpng
    // and meet the check below with its own message.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    // Of the ancillary chunks only transparency matters here. The others are skipped unread:
    // libpng would allocate whatever length a text chunk claims before reading a byte of it.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    static const png_byte transparency[] = "tRNS";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, transparency, 1);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (!checkImageSize(width, height, state.error)) {
        state.refused = true;
        return false;
    }

    const std::uint64_t rawBytes =
        std::uint64_t{height} * (1 + (std::uint64_t{width} * png_get_channels(png, info) * png_get_bit_depth(png, info) + 7) / 8);
    const std::uint64_t dataBytes = imageDataBytes(*state.bytes);
    if (rawBytes > dataBytes * maxDeflateRatio + 1024) {
        state.error = std::to_string(dataBytes) + " bytes of image data cannot hold " + std::to_string(width) + " x " +
                      std::to_string(height) + " pixels";
        return false;
    }

    const int colourType = png_get_color_type(png, info);
    png_set_expand(png);  // palette, low bit depths and tRNS to 8-bit channels with alpha
    png_set_scale_16(png);
    if (!(colourType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
    png_set_bgr(png);
    state.opaque = !(colourType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS);
    if (state.opaque) png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 4) png_error(png, "unexpected row layout");

    // Row by row, so that storage grows only with rows that decoded. An interlaced image
    // comes in passes over the whole picture; a row is allocated when a pass first reaches it.
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    if (state.grey && !interlaced) {
        // Reserving touches no page: the grey rows take memory as they arrive.
        state.grey->width = static_cast<int>(width);
        state.grey->height = static_cast<int>(height);
        state.grey->pixels.reserve(std::size_t{width} * height);
        state.line.resize(std::size_t{width} * 4);
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, state.line.data(), nullptr);
            appendGreyRow(state);
        }
        png_read_end(png, nullptr);
        return true;
    }
    state.rows = std::make_unique<RowStore>(static_cast<int>(width), static_cast<int>(height));
    for (int pass = 0; pass < passes; ++pass) {
        const bool empty = interlaced && PNG_PASS_COLS(width, pass) == 0;
        for (png_uint_32 y = 0; y < height; ++y) {
            const bool written = !interlaced || (!empty && PNG_ROW_IN_INTERLACE_PASS(y, pass));
            png_read_row(png, written ? state.rows->row(static_cast<int>(y)) : nullptr, nullptr);
        }
    }
    png_read_end(png, nullptr);
    state.rows->finish(state.image);
    return true;
}

// ---- PNG writing ----

struct PngWrite {
    std::string* out = nullptr;
    std::string error;
};

void pngWriteFail(png_structp png, png_const_charp message) {
    static_cast<PngWrite*>(png_get_error_ptr(png))->error = message;
    png_longjmp(png, 1);
}

void pngWriteBytes(png_structp png, png_bytep data, std::size_t length) {
    static_cast<PngWrite*>(png_get_io_ptr(png))->out->append(reinterpret_cast<const char*>(data), length);
}

void pngFlush(png_structp) {}

bool writePng(png_structp png, png_infop info, const PackedBitmap& bitmap, PngWrite& state) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &state, pngWriteBytes, pngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(bitmap.width), static_cast<png_uint_32>(bitmap.height), 1,
                 PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < bitmap.height; ++y)
        png_write_row(png, bitmap.bits.data() + static_cast<std::size_t>(y) * bitmap.stride);
    png_write_end(png, info);
    return true;
}

// ---- JPEG reading ----

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpegFail(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    info->err->format_message(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// libjpeg only warns about damaged data and then paints the rest grey; a damaged file is
// an error here, not a half-read picture. Warnings about metadata alone are harmless.
void jpegMessage(j_common_ptr info, int level) {
    if (level >= 0) return;
    const int code = info->err->msg_code;
    if (code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM || code == JWRN_BOGUS_ICC) return;
    jpegFail(info);
}

struct JpegRead {
    jpeg_decompress_struct info;
    JpegErrors errors;
    jpeg_progress_mgr progress;
    bool refused = false;
    std::string refusal;
    BgrxImage image;
    std::unique_ptr<RowStore> rows;
    // Set for grey levels: each row goes through one row of pixels straight to grey.
    qr::GrayImage* grey = nullptr;
    std::vector<std::uint8_t> line;
};

void jpegProgress(j_common_ptr common) {
    auto& state = *static_cast<JpegRead*>(common->client_data);
    if (state.info.input_scan_number <= maxJpegScans) return;
    state.refused = true;
    state.refusal = "JPEG refused: more than " + std::to_string(maxJpegScans) + " scans (the limit for one image)";
    std::longjmp(state.errors.jump, 1);  // no object with a destructor lives in this frame now
}

// Adobe writes inverted CMYK, and nearly every CMYK JPEG comes from Adobe software.
void cmykToBgrx(std::uint8_t* pixels, std::size_t bytes, bool inverted) {
    for (std::size_t i = 0; i < bytes; i += 4) {
        std::uint8_t* p = pixels + i;
        unsigned ink[4];
        for (int c = 0; c < 4; ++c) ink[c] = inverted ? p[c] : 255u - p[c];  // 255 = no ink
        p[0] = static_cast<std::uint8_t>(ink[2] * ink[3] / 255);  // blue from yellow
        p[1] = static_cast<std::uint8_t>(ink[1] * ink[3] / 255);
        p[2] = static_cast<std::uint8_t>(ink[0] * ink[3] / 255);
        p[3] = 255;
    }
}

// The row just read, as grey levels at the end of the grey image (a frame of its own: nothing
// with a destructor lives where libjpeg may jump).
void appendGreyRow(JpegRead& state, bool cmyk) {
    if (cmyk) cmykToBgrx(state.line.data(), state.line.size(), state.info.saw_Adobe_marker);
    appendGreyLevels(*state.grey, state.line);
}

bool readJpeg(JpegRead& state, const std::string& bytes) {
    jpeg_decompress_struct& info = state.info;
    if (setjmp(state.errors.jump)) return false;
    state.progress.progress_monitor = jpegProgress;
    info.progress = &state.progress;
    info.client_data = &state;
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    if (!checkImageSize(info.image_width, info.image_height, state.refusal)) {
        state.refused = true;
        return false;
    }
    // The pixels and, while the scans of a progressive image arrive, all its coefficients.
    platform::JpegSampling sampling[MAX_COMPONENTS];
    for (int c = 0; c < info.num_components && c < MAX_COMPONENTS; ++c)
        sampling[c] = {static_cast<unsigned>(info.comp_info[c].h_samp_factor), static_cast<unsigned>(info.comp_info[c].v_samp_factor)};
    if (!platform::checkJpegMemory(info.image_width, info.image_height, info.progressive_mode, sampling,
                                   info.num_components, state.refusal)) {
        state.refused = true;
        return false;
    }
    const std::uint64_t pixelBytes = std::uint64_t{info.image_width} * info.image_height * 4;
    // Whatever else the library would allocate (a multi-scan baseline file buffers like a
    // progressive one) stops at the rest of the cap.
    info.mem->max_memory_to_use = static_cast<long>(maxDecoderBytes - pixelBytes);
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    jpeg_start_decompress(&info);

    const int width = static_cast<int>(info.output_width);
    const int height = static_cast<int>(info.output_height);
    if (state.grey) {
        // Reserving touches no page: the grey rows take memory as they arrive.
        state.grey->width = width;
        state.grey->height = height;
        state.grey->pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        state.line.resize(static_cast<std::size_t>(width) * 4);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = state.line.data();
            if (jpeg_read_scanlines(&info, &row, 1) == 1) appendGreyRow(state, cmyk);
        }
        jpeg_finish_decompress(&info);
        return true;
    }
    state.rows = std::make_unique<RowStore>(width, height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = state.rows->row(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    state.rows->finish(state.image);
    if (cmyk) cmykToBgrx(state.image.pixels.data(), state.image.pixels.size(), info.saw_Adobe_marker);
    return true;
}

// The picture as BGRX pixels in image or, with grey given, as grey levels there.
bool readPngFile(const std::string& bytes, BgrxImage& image, qr::GrayImage* grey, std::string& error) {
    PngRead state;
    state.bytes = &bytes;
    qr::GrayImage levels;
    if (grey) state.grey = &levels;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, pngFail, pngIgnoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "out of memory";
        return false;
    }
    const bool ok = readPng(png, info, state);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        error = state.refused ? state.error : "corrupt PNG: " + state.error;
        return false;
    }
    if (!state.line.empty()) {  // read row by row to grey
        *grey = std::move(levels);
        return true;
    }
    if (!state.opaque) compositeOnWhite(state.image.pixels);
    if (grey) {
        *grey = qr::grayFromBgrx(state.image.pixels.data(), state.image.width, state.image.height);
        return true;
    }
    image = std::move(state.image);
    return true;
}

}  // namespace

bool decodePng(const std::string& bytes, BgrxImage& image, std::string& error) {
    return readPngFile(bytes, image, nullptr, error);
}

bool decodePngGray(const std::string& bytes, qr::GrayImage& grey, std::string& error) {
    BgrxImage unused;
    return readPngFile(bytes, unused, &grey, error);
}

namespace {

bool readJpegFile(const std::string& bytes, BgrxImage& image, qr::GrayImage* grey, std::string& error) {
    JpegRead state;
    qr::GrayImage levels;
    if (grey) state.grey = &levels;
    state.info.err = jpeg_std_error(&state.errors.manager);
    state.errors.manager.error_exit = jpegFail;
    state.errors.manager.emit_message = jpegMessage;
    state.errors.message[0] = '\0';
    if (setjmp(state.errors.jump)) {
        jpeg_destroy_decompress(&state.info);
        error = "out of memory";
        return false;
    }
    jpeg_create_decompress(&state.info);
    const bool ok = readJpeg(state, bytes);
    const unsigned width = state.info.image_width, height = state.info.image_height;
    jpeg_destroy_decompress(&state.info);
    if (!ok && !state.refused && state.errors.manager.msg_code == JERR_NO_BACKING_STORE) {
        // The library's buffers met the memory cap: a limit, not damage.
        error = "image too large to decode: " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels need more than " + std::to_string(maxDecoderBytes >> 20) + " MiB of decoder memory";
        return false;
    }
    if (!ok) {
        error = state.refused ? state.refusal : "corrupt JPEG: " + std::string(state.errors.message);
        return false;
    }
    if (grey) *grey = std::move(levels);
    else image = std::move(state.image);
    return true;
}

}  // namespace

bool decodeJpeg(const std::string& bytes, BgrxImage& image, std::string& error) {
    return readJpegFile(bytes, image, nullptr, error);
}

bool decodeJpegGray(const std::string& bytes, qr::GrayImage& grey, std::string& error) {
    BgrxImage unused;
    return readJpegFile(bytes, unused, &grey, error);
}

bool encodePng(const PackedBitmap& bitmap, std::string& png, std::string& error) {
    PngWrite state;
    std::string out;
    state.out = &out;
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, pngWriteFail, pngIgnoreWarning);
    png_infop info = writer ? png_create_info_struct(writer) : nullptr;
    if (!info) {
        png_destroy_write_struct(&writer, nullptr);
        error = "out of memory";
        return false;
    }
    const bool ok = writePng(writer, info, bitmap, state);
    png_destroy_write_struct(&writer, &info);
    if (!ok) {
        error = "cannot make the PNG: " + state.error;
        return false;
    }
    png = std::move(out);
    return true;
}

}  // namespace cli
