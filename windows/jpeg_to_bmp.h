#pragma once
// A JPEG picture decoded into an uncompressed Windows BMP file, so that a
// JPEG chosen as a jacket picture is stored and shown like a BMP.
#include <cstddef>
#include <filesystem>
#include <string>

// Results of ConvertJpegToBmp.
constexpr int kJpegConverted = 1;
constexpr int kJpegNotDecoded = 0;  // the decoder or the writer failed
constexpr int kJpegNotOpened = -1;
constexpr int kBmpNotCreated = -2;

// What the decoder may hold of one picture: the whole picture is kept until
// its last row is decoded, since BMP rows run bottom-up.
constexpr std::size_t kJpegMemoryLimit = std::size_t{512} << 20;

// Decodes the JPEG file into a new BMP file: 24-bit colour or 8-bit grey,
// bottom-up, with the JPEG's density when it is given per centimetre. The
// BMP is created exclusively (a file of that name is never replaced) and
// removed again on every failure. On kJpegNotDecoded error holds the
// decoder's message, for the caller to show once the library has returned;
// warnings (a truncated file converts with the rows the decoder fills in)
// are not reported.
int ConvertJpegToBmp(const std::filesystem::path& jpeg, const std::filesystem::path& bmp,
                     std::string& error, std::size_t memoryLimit = kJpegMemoryLimit);
