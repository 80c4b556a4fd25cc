// JPEG pictures written here, converted to BMP files and compared with the
// layout a BMP reader expects and with what djpeg makes of the same file.
#include "windows/jpeg_to_bmp.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <string>

#include "tests/core/test_env.h"
#include "tests/support/jpeg_files.h"

namespace fs = std::filesystem;
using jpegfiles::Get2;
using jpegfiles::Get4;
using jpegfiles::JpegPicture;

namespace {

fs::path Folder(const std::string& name) {
    const fs::path folder = coretest::Root() / "jpeg" / name;
    fs::create_directories(folder);
    return folder;
}

fs::path WriteJpeg(const fs::path& folder, const std::string& name, const std::string& bytes) {
    const fs::path path = folder / name;
    EXPECT_TRUE(jpegfiles::WriteFile(path, bytes));
    return path;
}

// djpeg's BMP of the same file; its pixel rows are what ours must be.
std::string Djpeg(const fs::path& jpeg, const fs::path& out) {
    const QString program = QStringLiteral(TESSALY_DJPEG);
    if (program.isEmpty()) {
        ADD_FAILURE() << "djpeg (libjpeg-turbo-progs, in tools/deps) is not installed";
        return {};
    }
    const int rc =
        QProcess::execute(program, QStringList{QStringLiteral("-bmp"), QStringLiteral("-outfile"),
                                               QString::fromStdString(out.string()),
                                               QString::fromStdString(jpeg.string())});
    // 2: it converted but warned (a truncated file).
    EXPECT_TRUE(rc == 0 || rc == 2) << "djpeg exit " << rc;
    return jpegfiles::ReadFile(out);
}

// The SOF segment's height and width, for pictures larger than the bytes
// that follow could ever fill.
std::string WithSize(std::string jpeg, int width, int height) {
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
        const auto marker = static_cast<unsigned char>(jpeg[i + 1]);
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
            jpeg[i + 5] = char(height >> 8);
            jpeg[i + 6] = char(height & 0xFF);
            jpeg[i + 7] = char(width >> 8);
            jpeg[i + 8] = char(width & 0xFF);
            return jpeg;
        }
    }
    ADD_FAILURE() << "no SOF marker";
    return jpeg;
}

}  // namespace

TEST(JpegToBmpTest, HeadersPaletteAndPaddingAndRowsAsDjpeg) {
    struct Case {
        const char* name;
        JpegPicture picture;
        std::uint32_t rowWidth;
        unsigned bits;
        std::uint32_t offset;
    };
    const Case cases[] = {
        {"colour1", {.width = 1, .height = 3}, 4, 24, 54},   // 3 data bytes and 1 pad
        {"colour4", {.width = 4, .height = 5}, 12, 24, 54},  // no pad
        {"colour37", {.width = 37, .height = 23}, 112, 24, 54},
        {"grey1", {.width = 1, .height = 2, .components = 1}, 4, 8, 1078},
        {"grey13", {.width = 13, .height = 9, .components = 1}, 16, 8, 1078},
        {"progressive", {.width = 41, .height = 30, .progressive = true}, 124, 24, 54},
    };
    const fs::path folder = Folder("layout");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path jpeg =
            WriteJpeg(folder, std::string(c.name) + ".jpg", jpegfiles::Encode(c.picture));
        const fs::path bmp = folder / (std::string(c.name) + ".bmp");
        std::string error;
        ASSERT_EQ(ConvertJpegToBmp(jpeg, bmp, error), kJpegConverted);
        EXPECT_EQ(error, "");
        const std::string b = jpegfiles::ReadFile(bmp);
        const auto height = static_cast<std::uint32_t>(c.picture.height);
        ASSERT_EQ(b.size(), c.offset + c.rowWidth * height);
        EXPECT_EQ(b.substr(0, 2), "BM");
        EXPECT_EQ(Get4(b, 2), b.size());
        EXPECT_EQ(Get4(b, 6), 0u);
        EXPECT_EQ(Get4(b, 10), c.offset);
        EXPECT_EQ(Get4(b, 14), 40u);
        EXPECT_EQ(Get4(b, 18), static_cast<std::uint32_t>(c.picture.width));
        EXPECT_EQ(Get4(b, 22), height);  // positive: bottom-up
        EXPECT_EQ(Get2(b, 26), 1u);
        EXPECT_EQ(Get2(b, 28), c.bits);
        EXPECT_EQ(Get4(b, 30), 0u);
        EXPECT_EQ(Get4(b, 34), 0u);
        EXPECT_EQ(Get4(b, 46), c.bits == 8 ? 256u : 0u);
        EXPECT_EQ(Get4(b, 50), 0u);
        if (c.bits == 8) {
            for (std::uint32_t i = 0; i < 256; ++i) {
                ASSERT_EQ(Get4(b, 54 + 4 * i), i | i << 8 | i << 16) << "palette entry " << i;
            }
        }
        const std::uint32_t dataWidth = static_cast<std::uint32_t>(c.picture.width) * (c.bits / 8);
        for (std::uint32_t row = 0; row < height; ++row) {
            for (std::uint32_t pad = dataWidth; pad < c.rowWidth; ++pad) {
                ASSERT_EQ(b[c.offset + row * c.rowWidth + pad], 0) << "row " << row;
            }
        }
        const std::string theirs = Djpeg(jpeg, folder / (std::string(c.name) + ".djpeg.bmp"));
        EXPECT_EQ(jpegfiles::PixelRows(b), jpegfiles::PixelRows(theirs));
    }
}

TEST(JpegToBmpTest, DensityOnlyPerCentimetre) {
    struct Case {
        int unit;
        int x;
        int y;
        std::uint32_t xPerMetre;
        std::uint32_t yPerMetre;
    };
    const Case cases[] = {
        {2, 72, 72, 7200, 7200}, {2, 118, 40, 11800, 4000}, {1, 72, 72, 0, 0}, {0, 1, 1, 0, 0}};
    const fs::path folder = Folder("density");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        const std::string name = "d" + std::to_string(++n);
        const fs::path jpeg =
            WriteJpeg(folder, name + ".jpg",
                      jpegfiles::Encode({.densityUnit = c.unit, .xDensity = c.x, .yDensity = c.y}));
        const fs::path bmp = folder / (name + ".bmp");
        std::string error;
        ASSERT_EQ(ConvertJpegToBmp(jpeg, bmp, error), kJpegConverted);
        const std::string b = jpegfiles::ReadFile(bmp);
        EXPECT_EQ(Get4(b, 38), c.xPerMetre);
        EXPECT_EQ(Get4(b, 42), c.yPerMetre);
    }
}

// Every failure gives its result and message and leaves no BMP behind.
TEST(JpegToBmpTest, FailuresLeaveNoFile) {
    const fs::path folder = Folder("failures");
    const std::string good = jpegfiles::Encode({});
    std::string badLength = good;
    badLength.insert(2, std::string("\xFF\xFE\x00\x01", 4));
    std::string notJpeg = "BM";
    notJpeg.resize(200, '\0');
    struct Case {
        const char* name;
        std::string bytes;  // none: the JPEG file is missing
        int result;
        const char* message;
    };
    const Case cases[] = {
        {"cmyk", jpegfiles::Encode({.components = 4}), kJpegNotDecoded,
         "BMP output must be grayscale or RGB"},
        {"notjpeg", notJpeg, kJpegNotDecoded, "Not a JPEG file: starts with 0x42 0x4d"},
        {"empty", std::string(), kJpegNotDecoded, "Empty input file"},
        {"badlength", badLength, kJpegNotDecoded, "Bogus marker length"},
        // 65000 x 65000 in colour wraps the file size field.
        {"toolarge", WithSize(good, 65000, 65000), kJpegNotDecoded,
         "Image too large for a BMP file"},
        // 1.2 GB fits a BMP but not the decoder's memory: too large all the
        // same, not the decoder's own words.
        {"memory", WithSize(good, 20000, 20000), kJpegNotDecoded,
         "Image too large for a BMP file"},
        {"missing", {}, kJpegNotOpened, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path jpeg = folder / (std::string(c.name) + ".jpg");
        if (c.result != kJpegNotOpened) {
            WriteJpeg(folder, jpeg.filename().string(), c.bytes);
        }
        const fs::path bmp = folder / (std::string(c.name) + ".bmp");
        std::string error;
        EXPECT_EQ(ConvertJpegToBmp(jpeg, bmp, error), c.result);
        EXPECT_EQ(error, c.message);
        EXPECT_FALSE(fs::exists(bmp));
    }

    // The BMP cannot be created: its folder is missing, or a file of its name
    // is there already and stays as it was.
    const fs::path jpeg = WriteJpeg(folder, "good.jpg", good);
    std::string error;
    EXPECT_EQ(ConvertJpegToBmp(jpeg, folder / "nowhere" / "x.bmp", error), kBmpNotCreated);
    EXPECT_FALSE(fs::exists(folder / "nowhere"));
    const fs::path taken = folder / "taken.bmp";
    ASSERT_TRUE(jpegfiles::WriteFile(taken, "keep"));
    EXPECT_EQ(ConvertJpegToBmp(jpeg, taken, error), kBmpNotCreated);
    EXPECT_EQ(jpegfiles::ReadFile(taken), "keep");
}

TEST(JpegToBmpTest, TextMarkersAreSkipped) {
    const fs::path folder = Folder("markers");
    const std::string plain = jpegfiles::Encode({.width = 9, .height = 7});
    std::string marked = plain;
    // A COM marker with text and an empty APP12 marker after SOI.
    marked.insert(2, std::string("\xFF\xFE\x00\x07hello\xFF\xEC\x00\x02", 13));
    std::string error;
    ASSERT_EQ(ConvertJpegToBmp(WriteJpeg(folder, "plain.jpg", plain), folder / "plain.bmp", error),
              kJpegConverted);
    ASSERT_EQ(
        ConvertJpegToBmp(WriteJpeg(folder, "marked.jpg", marked), folder / "marked.bmp", error),
        kJpegConverted);
    EXPECT_EQ(jpegfiles::ReadFile(folder / "marked.bmp"),
              jpegfiles::ReadFile(folder / "plain.bmp"));
}

// A truncated file converts, without a message, with the rows the decoder
// fills in, as djpeg converts it.
TEST(JpegToBmpTest, TruncatedConvertsAsDjpeg) {
    const fs::path folder = Folder("truncated");
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive);
        const std::string whole =
            jpegfiles::Encode({.width = 64, .height = 48, .progressive = progressive});
        const std::string name = progressive ? "progressive" : "baseline";
        const fs::path jpeg = WriteJpeg(folder, name + ".jpg", whole.substr(0, whole.size() / 2));
        const fs::path bmp = folder / (name + ".bmp");
        std::string error;
        ASSERT_EQ(ConvertJpegToBmp(jpeg, bmp, error), kJpegConverted);
        EXPECT_EQ(error, "");
        const std::string ours = jpegfiles::ReadFile(bmp);
        EXPECT_EQ(ours.size(), 54u + 192u * 48u);
        EXPECT_EQ(jpegfiles::PixelRows(ours),
                  jpegfiles::PixelRows(Djpeg(jpeg, folder / (name + ".djpeg.bmp"))));
    }
}

// A marker the decoder skips (text, or an APPn it does not read) whose
// length runs past the end of the file: the skip ends there and the picture
// converts with the scans before it, as djpeg does; a file that ends so
// before its first scan has no picture.
TEST(JpegToBmpTest, ASkippedMarkerRunningPastTheEndConvertsAsDjpeg) {
    const fs::path folder = Folder("textpastend");
    const std::string whole = jpegfiles::Encode({.width = 64, .height = 48, .progressive = true});
    const std::string sos("\xFF\xDA", 2);
    const std::size_t first = whole.find(sos);
    ASSERT_NE(first, std::string::npos);
    const std::size_t second = whole.find(sos, first + 2);
    ASSERT_NE(second, std::string::npos);
    for (const char marker : {'\xFE', '\xEC', '\xE1', '\xEF'}) {
        const std::string name = std::to_string(static_cast<unsigned char>(marker));
        SCOPED_TRACE(name);
        const std::string runaway = std::string("\xFF") + marker + "\xFF\xFFsome text";
        const fs::path jpeg =
            WriteJpeg(folder, name + "scan.jpg", whole.substr(0, second) + runaway);
        std::string error;
        ASSERT_EQ(ConvertJpegToBmp(jpeg, folder / (name + "scan.bmp"), error), kJpegConverted);
        EXPECT_EQ(error, "");
        EXPECT_EQ(jpegfiles::PixelRows(jpegfiles::ReadFile(folder / (name + "scan.bmp"))),
                  jpegfiles::PixelRows(Djpeg(jpeg, folder / (name + "scan.djpeg.bmp"))));

        const fs::path early = WriteJpeg(folder, name + "early.jpg", whole.substr(0, 2) + runaway);
        EXPECT_EQ(ConvertJpegToBmp(early, folder / (name + "early.bmp"), error), kJpegNotDecoded);
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(fs::exists(folder / (name + "early.bmp")));
    }
}
