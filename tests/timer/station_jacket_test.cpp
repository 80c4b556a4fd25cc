// A tuner preset's small jacket picture loaded as a bitmap.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>

#include "model/station_database.h"
#include "model/tuner_unit.h"
#include "platform/core/folders.h"
#include "sim/simulator.h"
#include "tests/sim/sim_link.h"
#include "tests/support/jpeg_files.h"
#include "windows/station_jacket.h"

namespace {

namespace fs = std::filesystem;

TEST(StationJacket, ThePresetsPictureIsLoadedFromItsPath) {
    const fs::path home = folders::ProgramFolder();
    const fs::path picture = folders::TempFolder() / "kestrel.bmp";
    QImage image(12, 7, QImage::Format_RGB32);
    image.fill(0x336699);
    ASSERT_TRUE(image.save(QString::fromStdString(picture.string()), "BMP"));
    std::ofstream(folders::TempFolder() / "broken.bmp") << "not a picture";
    // A JPEG is stored converted; one named as it is shows no picture.
    const fs::path jpeg = folders::TempFolder() / "gull.jpg";
    ASSERT_TRUE(jpegfiles::WriteFile(jpeg, jpegfiles::Encode({})));
    // Two FM presets in the file, read by a database whose tuner has them.
    std::ofstream(home / "FM_Preset.INF")
        << "JacketSAM = " << picture.string() << "\r\n87.50,   Kestrel\r\n\r\n"
        << "JacketSAM = " << (folders::TempFolder() / "broken.bmp").string()
        << "\r\n80.00,   Heron\r\n\r\n"
        << "JacketSAM = " << jpeg.string() << "\r\n81.00,   Gull\r\n\r\n";
    simtest::SimLink link(sim::Builtin("QX-A230"));
    ASSERT_EQ(link.driver.CheckPresence(), 0);
    CTunerUnit tuner(CTunerUnit::kAddress, &link.driver, nullptr);
    ASSERT_EQ(tuner.Initialize(), 0);
    CStationDatabase stations(&tuner);
    BitmapInfo info;
    const std::unique_ptr<Bitmap> bitmap = LoadStationJacketBitmap(stations, info, 0, 1);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Width(), 12);
    EXPECT_EQ(info.width, 12);
    EXPECT_EQ(info.height, 7);
    EXPECT_EQ(info.bitsPixel, 32);
    EXPECT_EQ(bitmap->Image().pixel(3, 3) & 0xFFFFFF, 0x336699u);
    // A file that is no picture, a JPEG, and no preset: none.
    EXPECT_EQ(LoadStationJacketBitmap(stations, info, 0, 2), nullptr);
    std::string named;
    stations.GetJacketSam(named, 0, 3);
    EXPECT_EQ(named, jpeg.string());
    EXPECT_EQ(LoadStationJacketBitmap(stations, info, 0, 3), nullptr);
    EXPECT_EQ(LoadStationJacketBitmap(stations, info, 0, 0), nullptr);
    // Without a tuner the database addresses no preset.
    CStationDatabase none(nullptr);
    EXPECT_EQ(LoadStationJacketBitmap(none, info, 0, 1), nullptr);
}

}  // namespace
