// The Windows build reads and writes images through the platform's imaging component, as the
// app does; the format names only go into messages.
#include "cli/codec.h"
#include "cli/codec_formats.h"
#include "platform/image_reader.h"
#include "platform/png_writer.h"
#include "qr/decode/decode.h"

namespace cli {

bool decodePng(const std::string& bytes, BgrxImage& image, std::string& error) {
    return platform::decodeImage(bytes, "PNG", image, error);
}

// Decodes to full colour first and derives the grey from that, so the temporary four-byte pixels
// and the grey image exist together for a moment. A failed decode leaves grey as it was.
bool decodePngGray(const std::string& bytes, qr::GrayImage& grey, std::string& error) {
    BgrxImage image;
    if (!decodePng(bytes, image, error)) return false;
    // Only a pointer and the dimensions are passed, so the pixels must be packed without row
    // padding: 3 x 2 needs 24 bytes.
    grey = qr::grayFromBgrx(image.pixels.data(), image.width, image.height);
    return true;
}

bool decodeJpeg(const std::string& bytes, BgrxImage& image, std::string& error) {
    return platform::decodeImage(bytes, "JPEG", image, error);
}

bool decodeJpegGray(const std::string& bytes, qr::GrayImage& grey, std::string& error) {
    BgrxImage image;
    if (!decodeJpeg(bytes, image, error)) return false;
    grey = qr::grayFromBgrx(image.pixels.data(), image.width, image.height);
    return true;
}

// codec_webp_gif_tiff.cpp defines this same function, as well as decodeWebp and decodeTiff, so one
// program can link only one of the two files.
bool decodeGif(const std::string& bytes, BgrxImage& image, std::string& error) {
    return platform::decodeImage(bytes, "GIF", image, error);
}

bool decodeWebp(const std::string& bytes, BgrxImage& image, std::string& error) {
    return platform::decodeImage(bytes, "WebP", image, error);
}

bool decodeBmp(const std::string& bytes, BgrxImage& image, std::string& error) {
    return platform::decodeImage(bytes, "BMP", image, error);
}

// The caller's image is handed straight on, so platform::decodeImage decides what it holds after a
// failure.
bool decodeTiff(const std::string& bytes, BgrxImage& image, std::string& error) {
    return platform::decodeImage(bytes, "TIFF", image, error);
}

bool encodePng(const PackedBitmap& bitmap, std::string& png, std::string& error) {
    // The qualifier matters: a plain encodePng would find this function itself.
    return platform::encodePng(bitmap, png, error);
}

}  // namespace cli
