#include "windows/station_jacket.h"

#include <QImage>
#include <QString>
#include <string>

#include "model/station_database.h"
#include "platform/core/folders.h"

std::unique_ptr<Bitmap> LoadStationJacketBitmap(const CStationDatabase& stations, BitmapInfo& info,
                                                int band, int n) {
    std::string path;
    stations.GetJacketSam(path, band, n);
    if (path.empty()) {
        return nullptr;
    }
    // Jacket pictures are BMP files (a JPEG is stored converted): anything
    // else is no picture, whatever its name.
    QImage image;
    if (!image.load(QString::fromStdString(folders::PathFromText(path).string()), "BMP")) {
        return nullptr;
    }
    auto bitmap = std::make_unique<Bitmap>();
    if (!bitmap->Attach(image)) {
        return nullptr;
    }
    info.width = image.width();
    info.height = image.height();
    info.bitsPixel = image.depth();
    return bitmap;
}
