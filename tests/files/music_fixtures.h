#pragma once
// Music files for the tests: WAV files of a chosen length written here, the
// small committed MP3, WMA and MIDI files, and the variants the tests make of
// them (an RMI wrapper, ID3 tags, an emphasis in the first frame header).
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace filetest {

namespace fs = std::filesystem;

inline fs::path Fixture(const std::string& name) {
    return fs::path(TESSALY_SOURCE_DIR) / "tests" / "files" / "fixtures" / name;
}

inline std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void PutLe(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// A mono 16-bit PCM WAV file of ms milliseconds of a quiet square wave.
inline void WriteWav(const fs::path& path, int ms, std::uint32_t rate = 8000) {
    const std::uint32_t samples = rate * static_cast<std::uint32_t>(ms) / 1000;
    std::string b = "RIFF";
    PutLe(b, 36 + samples * 2, 4);
    b += "WAVEfmt ";
    PutLe(b, 16, 4);
    PutLe(b, 1, 2);  // PCM
    PutLe(b, 1, 2);  // mono
    PutLe(b, rate, 4);
    PutLe(b, rate * 2, 4);
    PutLe(b, 2, 2);
    PutLe(b, 16, 2);
    b += "data";
    PutLe(b, samples * 2, 4);
    for (std::uint32_t i = 0; i < samples; ++i) {
        PutLe(b, (i / 10) % 2 != 0 ? 0x0400 : 0xFC00, 2);
    }
    WriteBytes(path, b);
}

// The MIDI data in an RMI file's RIFF "RMID" wrapper.
inline std::string WrapRmid(const std::string& midi) {
    std::string body = "RMIDdata";
    PutLe(body, static_cast<std::uint32_t>(midi.size()), 4);
    body += midi;
    if (midi.size() % 2 != 0) {
        body.push_back('\0');
    }
    std::string b = "RIFF";
    PutLe(b, static_cast<std::uint32_t>(body.size()), 4);
    return b + body;
}

// An ID3 version 1 tag: fields padded with pad to their widths.
inline std::string Id3v1(const std::string& title, const std::string& artist, int genre,
                         char pad = '\0') {
    std::string tag = "TAG";
    auto field = [&](const std::string& text, std::size_t width) {
        std::string f = text.substr(0, width);
        f.resize(width, pad);
        tag += f;
    };
    field(title, 30);
    field(artist, 30);
    field("Album", 30);
    field("2001", 4);
    field("Comment", 30);
    tag.push_back(static_cast<char>(genre));
    return tag;
}

// An ID3 version 2 header and a body of size bytes; size is stored as the
// format's four 7-bit bytes.
inline std::string Id3v2(std::uint32_t size, char fill = '\0') {
    std::string tag = "ID3";
    tag.push_back(3);
    tag.push_back(0);
    tag.push_back(0);
    for (int shift = 21; shift >= 0; shift -= 7) {
        tag.push_back(static_cast<char>((size >> shift) & 0x7F));
    }
    tag.append(size, fill);
    return tag;
}

// The MP3 fixture with emphasis bits set in every frame header it starts
// with (only the first counts).
inline std::string WithEmphasis(std::string mp3, int emphasis) {
    if (mp3.size() >= 4) {
        mp3[3] = static_cast<char>((mp3[3] & ~0x03) | (emphasis & 0x03));
    }
    return mp3;
}

}  // namespace filetest
