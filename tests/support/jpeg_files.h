#pragma once
// JPEG pictures made on the spot for the tests and the benchmark, with the
// JPEG library's own encoder, and a look into the BMP files made of them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace jpegfiles {

struct JpegPicture {
    int width = 16;
    int height = 16;
    // 1 grey, 3 colour (YCbCr in the file), 4 CMYK.
    int components = 3;
    int densityUnit = 0;  // 0 none, 1 per inch, 2 per centimetre
    int xDensity = 1;
    int yDensity = 1;
    int quality = 90;
    bool progressive = false;
};

// A picture with edges and gradients, so that the decoder has real work and
// every channel differs.
inline unsigned char Sample(int x, int y, int c) {
    const int v = (x * (3 + c) + y * (5 - c)) ^ ((x / 8 + y / 8) * 29 * (c + 1));
    return static_cast<unsigned char>(v & 0xFF);
}

inline std::string Encode(const JpegPicture& picture) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(picture.width);
    cinfo.image_height = static_cast<JDIMENSION>(picture.height);
    cinfo.input_components = picture.components;
    cinfo.in_color_space = picture.components == 1   ? JCS_GRAYSCALE
                           : picture.components == 4 ? JCS_CMYK
                                                     : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, picture.quality, TRUE);
    cinfo.density_unit = static_cast<UINT8>(picture.densityUnit);
    cinfo.X_density = static_cast<UINT16>(picture.xDensity);
    cinfo.Y_density = static_cast<UINT16>(picture.yDensity);
    if (picture.progressive) {
        jpeg_simple_progression(&cinfo);
    }
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(picture.width) * picture.components);
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < picture.width; ++x) {
            for (int c = 0; c < picture.components; ++c) {
                row[static_cast<std::size_t>(x) * picture.components + c] = Sample(x, y, c);
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return bytes;
}

inline bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::uint32_t Get4(const std::string& b, std::size_t at) {
    if (at + 4 > b.size()) {
        return 0;
    }
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 16 |
           std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

inline unsigned Get2(const std::string& b, std::size_t at) {
    if (at + 2 > b.size()) {
        return 0;
    }
    return unsigned(std::uint8_t(b[at])) | unsigned(std::uint8_t(b[at + 1])) << 8;
}

// The pixel rows of a BMP file: everything from its pixel-data offset on.
inline std::string PixelRows(const std::string& bmp) {
    const std::uint32_t offset = Get4(bmp, 10);
    return offset <= bmp.size() ? bmp.substr(offset) : std::string();
}

}  // namespace jpegfiles
