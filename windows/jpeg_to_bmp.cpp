#include "windows/jpeg_to_bmp.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <csetjmp>
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <system_error>

// jpeglib.h needs FILE and size_t declared before it.
#include <jerror.h>
#include <jpeglib.h>

namespace fs = std::filesystem;

namespace {

// The decoder's error exit jumps over every frame between it and the jump
// point, so nothing from here to the library holds a C++ object with a
// destructor: the conversion state is plain data, and the writer lives in
// the library's own pool.

// The converter's messages, in the add-on range of the error manager.
constexpr int kFirstAddonMessage = 1000;
constexpr int kErrBmpColorSpace = 1005;
constexpr int kErrBmpColormap = 1039;
constexpr int kErrBmpTooLarge = 1044;
constexpr int kLastAddonMessage = 1044;

constexpr auto kAddonMessages = [] {
    std::array<const char*, kLastAddonMessage - kFirstAddonMessage + 1> table{};
    table[kErrBmpColorSpace - kFirstAddonMessage] = "BMP output must be grayscale or RGB";
    table[kErrBmpColormap - kFirstAddonMessage] =
        "Output file format cannot handle %d colormap entries";
    table[kErrBmpTooLarge - kFirstAddonMessage] = "Image too large for a BMP file";
    return table;
}();

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr int kPaletteEntries = 256;
constexpr int kPaletteEntrySize = 4;

struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    // Open files, closed by the error exit; null once closed.
    std::FILE* input;
    std::FILE* output;
    boolean (*stdioFill)(j_decompress_ptr);
    char message[JMSG_LENGTH_MAX];
};

struct BmpWriter;
using BmpWriterOp = void (*)(j_decompress_ptr, BmpWriter*);
using BmpPutRowsOp = void (*)(j_decompress_ptr, BmpWriter*, JDIMENSION);

// The output module: rows are collected in a whole-image array and written
// from the last to the first once the picture is decoded.
struct BmpWriter {
    BmpWriterOp startOutput;
    BmpPutRowsOp putRows;
    BmpWriterOp finishOutput;
    std::FILE* output;
    JSAMPARRAY buffer;
    JDIMENSION bufferHeight;
    boolean isOs2;
    jvirt_sarray_ptr wholeImage;
    JDIMENSION dataWidth;
    JDIMENSION rowWidth;
    JDIMENSION padBytes;
    JDIMENSION currentOutputRow;
};

void CloseFiles(JpegErrorManager* err) {
    if (err->input != nullptr) {
        std::fclose(err->input);
        err->input = nullptr;
    }
    if (err->output != nullptr) {
        std::fclose(err->output);
        err->output = nullptr;
    }
}

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    // The decoder runs out of its memory bound when it would need a backing
    // store: to the user the picture is simply too large.
    if (cinfo->err->msg_code == JERR_NO_BACKING_STORE) {
        cinfo->err->msg_code = kErrBmpTooLarge;
    }
    (*cinfo->err->format_message)(cinfo, err->message);
    jpeg_destroy(cinfo);
    CloseFiles(err);
    std::longjmp(err->jump, 1);
}

// Warnings (a truncated picture, extraneous bytes) are not shown: the
// picture converts with what the decoder made of it.
void IgnoreJpegMessage(j_common_ptr) {}

int JpegReadByte(j_decompress_ptr cinfo) {
    jpeg_source_mgr* src = cinfo->src;
    if (src->bytes_in_buffer == 0 && !(*src->fill_input_buffer)(cinfo)) {
        ERREXIT(cinfo, JERR_CANT_SUSPEND);
    }
    --src->bytes_in_buffer;
    return *src->next_input_byte++;
}

// Past the end of the file libjpeg's stdio source hands out one made-up end
// marker per refill, two bytes and another read of the file each: a marker
// whose length runs past the end took up to 32 000 reads to skip. So once
// the file is at its end the refill makes that marker without reading, and
// a skip ends there; the first end marker the decoder then reads is one of
// those made-up ones, as before.
boolean FillInputBuffer(j_decompress_ptr cinfo) {
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    if (err->input == nullptr || !std::feof(err->input)) {
        return (*err->stdioFill)(cinfo);
    }
    static const JOCTET kMadeUpEnd[2] = {0xFF, JPEG_EOI};
    WARNMS(cinfo, JWRN_JPEG_EOF);
    cinfo->src->next_input_byte = kMadeUpEnd;
    cinfo->src->bytes_in_buffer = sizeof kMadeUpEnd;
    return TRUE;
}

void SkipBytes(j_decompress_ptr cinfo, std::size_t left) {
    std::FILE* const input = reinterpret_cast<JpegErrorManager*>(cinfo->err)->input;
    jpeg_source_mgr* src = cinfo->src;
    while (left > 0) {
        if (src->bytes_in_buffer == 0) {
            if (input != nullptr && std::feof(input)) {
                return;
            }
            if (!(*src->fill_input_buffer)(cinfo)) {
                ERREXIT(cinfo, JERR_CANT_SUSPEND);
            }
        }
        const std::size_t n = std::min(left, src->bytes_in_buffer);
        src->next_input_byte += n;
        src->bytes_in_buffer -= n;
        left -= n;
    }
}

// The markers the decoder skips itself (APPn it does not read, unknown ones).
void SkipInputData(j_decompress_ptr cinfo, long count) {
    if (count > 0) {
        SkipBytes(cinfo, std::size_t(count));
    }
}

// COM and APP12 markers carry only text: skipped. The length counts its own
// two bytes, so one below 2 is corrupt, never a skip of nearly 64 KiB.
boolean SkipJpegTextMarker(j_decompress_ptr cinfo) {
    int length = JpegReadByte(cinfo) << 8;
    length += JpegReadByte(cinfo);
    if (length < 2) {
        ERREXIT(cinfo, JERR_BAD_LENGTH);
    }
    SkipBytes(cinfo, std::size_t(length) - 2);
    return TRUE;
}

void StartBmpOutput(j_decompress_ptr, BmpWriter*) {}

JSAMPROW NextImageRow(j_decompress_ptr cinfo, BmpWriter* dest) {
    JSAMPARRAY row = (*cinfo->mem->access_virt_sarray)(
        reinterpret_cast<j_common_ptr>(cinfo), dest->wholeImage, dest->currentOutputRow, 1, TRUE);
    ++dest->currentOutputRow;
    return row[0];
}

void PutRgbRows(j_decompress_ptr cinfo, BmpWriter* dest, JDIMENSION) {
    JSAMPROW out = NextImageRow(cinfo, dest);
    const JSAMPLE* in = dest->buffer[0];
    // The decoder delivers red, green, blue; a BMP keeps blue, green, red.
    for (JDIMENSION col = cinfo->output_width; col > 0; --col) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        in += 3;
        out += 3;
    }
    std::memset(out, 0, dest->padBytes);
}

void PutGrayRows(j_decompress_ptr cinfo, BmpWriter* dest, JDIMENSION) {
    JSAMPROW out = NextImageRow(cinfo, dest);
    std::memcpy(out, dest->buffer[0], dest->dataWidth);
    std::memset(out + dest->dataWidth, 0, dest->padBytes);
}

void Put2(unsigned char* at, unsigned value) {
    at[0] = static_cast<unsigned char>(value & 0xFF);
    at[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

void Put4(unsigned char* at, std::uint32_t value) {
    Put2(at, value & 0xFFFF);
    Put2(at + 2, value >> 16);
}

void WriteBytes(j_decompress_ptr cinfo, std::FILE* file, const void* bytes, std::size_t size) {
    if (std::fwrite(bytes, 1, size, file) != size) {
        ERREXIT(cinfo, JERR_FILE_WRITE);
    }
}

void WriteBmpPalette(j_decompress_ptr cinfo, BmpWriter* dest, int entries, int entrySize) {
    unsigned char palette[kPaletteEntries * kPaletteEntrySize] = {};
    int colours = 0;
    if (cinfo->quantize_colors) {
        // Not used here: the decoder is never asked to quantize.
        colours = cinfo->actual_number_of_colors;
        if (colours > entries) {
            ERREXIT1(cinfo, kErrBmpColormap, colours);
        }
        const int rgb = cinfo->out_color_components == 3;
        for (int i = 0; i < colours; ++i) {
            unsigned char* e = palette + i * entrySize;
            e[0] = cinfo->colormap[rgb ? 2 : 0][i];
            e[1] = cinfo->colormap[rgb ? 1 : 0][i];
            e[2] = cinfo->colormap[0][i];
        }
    } else {
        colours = kPaletteEntries;
        for (int i = 0; i < colours; ++i) {
            unsigned char* e = palette + i * entrySize;
            e[0] = e[1] = e[2] = static_cast<unsigned char>(i);
        }
    }
    // Entries past the colours stay zero.
    WriteBytes(cinfo, dest->output, palette, static_cast<std::size_t>(entries) * entrySize);
}

void WriteBmpHeader(j_decompress_ptr cinfo, BmpWriter* dest) {
    int bitsPerPixel = 24;
    int paletteEntries = 0;
    if (cinfo->out_color_space == JCS_GRAYSCALE || cinfo->quantize_colors) {
        bitsPerPixel = 8;
        paletteEntries = kPaletteEntries;
    }
    const std::uint32_t offset =
        kFileHeaderSize + kInfoHeaderSize + paletteEntries * kPaletteEntrySize;
    // CreateBmpWriter made sure that the size fits its field.
    const std::uint32_t fileSize =
        offset + static_cast<std::uint32_t>(dest->rowWidth) * cinfo->output_height;
    std::uint32_t xPixelsPerMetre = 0;
    std::uint32_t yPixelsPerMetre = 0;
    if (cinfo->density_unit == 2) {
        xPixelsPerMetre = cinfo->X_density * 100u;
        yPixelsPerMetre = cinfo->Y_density * 100u;
    }
    unsigned char header[kFileHeaderSize + kInfoHeaderSize] = {};
    header[0] = 'B';
    header[1] = 'M';
    Put4(header + 2, fileSize);
    Put4(header + 10, offset);
    unsigned char* info = header + kFileHeaderSize;
    Put4(info + 0, kInfoHeaderSize);
    Put4(info + 4, cinfo->output_width);
    Put4(info + 8, cinfo->output_height);
    Put2(info + 12, 1);
    Put2(info + 14, static_cast<unsigned>(bitsPerPixel));
    Put4(info + 24, xPixelsPerMetre);
    Put4(info + 28, yPixelsPerMetre);
    Put4(info + 32, static_cast<std::uint32_t>(paletteEntries));
    WriteBytes(cinfo, dest->output, header, sizeof header);
    if (paletteEntries > 0) {
        WriteBmpPalette(cinfo, dest, paletteEntries, kPaletteEntrySize);
    }
}

void FinishBmpFile(j_decompress_ptr cinfo, BmpWriter* dest) {
    WriteBmpHeader(cinfo, dest);
    for (JDIMENSION row = cinfo->output_height; row > 0; --row) {
        JSAMPARRAY image = (*cinfo->mem->access_virt_sarray)(reinterpret_cast<j_common_ptr>(cinfo),
                                                             dest->wholeImage, row - 1, 1, FALSE);
        WriteBytes(cinfo, dest->output, image[0], dest->rowWidth);
    }
    if (std::fflush(dest->output) != 0 || std::ferror(dest->output)) {
        ERREXIT(cinfo, JERR_FILE_WRITE);
    }
}

BmpWriter* CreateBmpWriter(j_decompress_ptr cinfo, boolean isOs2) {
    auto* dest = static_cast<BmpWriter*>((*cinfo->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, sizeof(BmpWriter)));
    std::memset(dest, 0, sizeof *dest);
    dest->startOutput = StartBmpOutput;
    dest->finishOutput = FinishBmpFile;
    dest->isOs2 = isOs2;
    if (cinfo->out_color_space == JCS_GRAYSCALE) {
        dest->putRows = PutGrayRows;
    } else if (cinfo->out_color_space == JCS_RGB) {
        dest->putRows = cinfo->quantize_colors ? PutGrayRows : PutRgbRows;
    } else {
        ERREXIT(cinfo, kErrBmpColorSpace);
    }
    jpeg_calc_output_dimensions(cinfo);
    // A colour picture is 3 bytes a pixel, a grey one 1; the decoder cannot
    // make rows too long for 32 bits, but their total may be.
    const std::uint64_t dataWidth =
        std::uint64_t{cinfo->output_width} * std::uint64_t(cinfo->output_components);
    const std::uint64_t rowWidth = (dataWidth + 3) & ~std::uint64_t{3};
    const std::uint64_t fileSize = kFileHeaderSize + kInfoHeaderSize +
                                   kPaletteEntries * kPaletteEntrySize +
                                   rowWidth * cinfo->output_height;
    if (fileSize > UINT32_MAX || cinfo->output_width > INT32_MAX ||
        cinfo->output_height > INT32_MAX) {
        ERREXIT(cinfo, kErrBmpTooLarge);
    }
    dest->dataWidth = static_cast<JDIMENSION>(dataWidth);
    dest->rowWidth = static_cast<JDIMENSION>(rowWidth);
    dest->padBytes = dest->rowWidth - dest->dataWidth;
    // Bounded by the memory manager's limit when decoding starts.
    dest->wholeImage =
        (*cinfo->mem->request_virt_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                           FALSE, dest->rowWidth, cinfo->output_height, 1);
    dest->currentOutputRow = 0;
    dest->buffer = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                               dest->rowWidth, 1);
    dest->bufferHeight = 1;
    return dest;
}

// Everything after the jump point: a failure anywhere leaves through
// JpegErrorExit.
void DecodeToBmp(j_decompress_ptr cinfo, JpegErrorManager* err, long memoryLimit) {
    jpeg_create_decompress(cinfo);
    cinfo->mem->max_memory_to_use = memoryLimit;
    err->pub.addon_message_table = kAddonMessages.data();
    err->pub.first_addon_message = kFirstAddonMessage;
    err->pub.last_addon_message = kLastAddonMessage;
    jpeg_set_marker_processor(cinfo, JPEG_COM, SkipJpegTextMarker);
    jpeg_set_marker_processor(cinfo, JPEG_APP0 + 12, SkipJpegTextMarker);
    jpeg_stdio_src(cinfo, err->input);
    err->stdioFill = cinfo->src->fill_input_buffer;
    cinfo->src->fill_input_buffer = FillInputBuffer;
    cinfo->src->skip_input_data = SkipInputData;
    jpeg_read_header(cinfo, TRUE);
    BmpWriter* dest = CreateBmpWriter(cinfo, FALSE);
    dest->output = err->output;
    jpeg_start_decompress(cinfo);
    (*dest->startOutput)(cinfo, dest);
    while (cinfo->output_scanline < cinfo->output_height) {
        const JDIMENSION rows = jpeg_read_scanlines(cinfo, dest->buffer, dest->bufferHeight);
        if (rows == 0) {
            // Only a suspending source gives no row, and this one never
            // suspends; without the check such a source would spin here.
            ERREXIT(cinfo, JERR_CANT_SUSPEND);
        }
        (*dest->putRows)(cinfo, dest, rows);
    }
    (*dest->finishOutput)(cinfo, dest);
    jpeg_finish_decompress(cinfo);
    jpeg_destroy_decompress(cinfo);
}

// Holds the jump point and nothing else that a jump could clobber.
int RunConversion(j_decompress_ptr cinfo, JpegErrorManager* err, long memoryLimit) {
    cinfo->err = jpeg_std_error(&err->pub);
    err->pub.error_exit = JpegErrorExit;
    err->pub.output_message = IgnoreJpegMessage;
    if (setjmp(err->jump) != 0) {
        // Destroyed by the error exit already; destroying again is harmless
        // and covers a jump from inside the creation.
        jpeg_destroy_decompress(cinfo);
        return kJpegNotDecoded;
    }
    DecodeToBmp(cinfo, err, memoryLimit);
    return kJpegConverted;
}

std::FILE* CreateExclusive(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        ::close(fd);
    }
    return file;
}

}  // namespace

int ConvertJpegToBmp(const fs::path& jpeg, const fs::path& bmp, std::string& error,
                     std::size_t memoryLimit) {
    error.clear();
    std::FILE* input = std::fopen(jpeg.c_str(), "rbe");
    if (input == nullptr) {
        return kJpegNotOpened;
    }
    std::FILE* output = CreateExclusive(bmp);
    if (output == nullptr) {
        std::fclose(input);
        return kBmpNotCreated;
    }
    // Plain data only: see the note at the top.
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    JpegErrorManager err;
    std::memset(&err, 0, sizeof err);
    err.input = input;
    err.output = output;
    const long limit = memoryLimit > std::size_t{LONG_MAX} ? LONG_MAX : long(memoryLimit);
    int result = RunConversion(&cinfo, &err, limit);
    if (result == kJpegConverted) {
        std::fclose(err.input);
        err.input = nullptr;
        // Closing writes what the library left buffered; a failure there is
        // a short file as much as a failed write.
        const int closed = std::fclose(err.output);
        err.output = nullptr;
        if (closed != 0) {
            err.pub.msg_code = JERR_FILE_WRITE;
            (*err.pub.format_message)(reinterpret_cast<j_common_ptr>(&cinfo), err.message);
            result = kJpegNotDecoded;
        }
    }
    if (result != kJpegConverted) {
        error = err.message;
        // Only the file created above: it was made exclusively, so it is ours.
        std::error_code ec;
        fs::remove(bmp, ec);
    }
    return result;
}
