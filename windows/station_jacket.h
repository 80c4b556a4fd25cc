#pragma once
// The small jacket picture of a tuner preset as a bitmap: what the station
// database keeps is only the picture's path.
#include <memory>

#include "platform/gui/bitmap.h"

class CStationDatabase;

// The size and format of a loaded picture.
struct BitmapInfo {
    int width = 0;
    int height = 0;
    int bitsPixel = 0;
};

// The JacketSAM picture of preset n of the band, loaded from its file, with
// its size and format in info; nullptr when the preset has no JacketSAM path
// or the file is no BMP picture. The caller owns the bitmap.
std::unique_ptr<Bitmap> LoadStationJacketBitmap(const CStationDatabase& stations, BitmapInfo& info,
                                                int band, int n);
