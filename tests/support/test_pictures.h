#pragma once
// Where tests keep the pictures they take of windows: one folder under the
// build tree (TESSALY_TEST_PICTURES, set by the build), kept after the run so
// that they can be looked at. Never the temporary folder, which the tests'
// environment removes.
#include <QDir>
#include <QImage>
#include <QString>

namespace testpictures {

inline QString Folder() {
    return QStringLiteral(TESSALY_TEST_PICTURES);
}

// Saves image as <folder>/<name>.png and gives the file's path, or an empty
// string when it could not be written. Names are unique across the suite:
// tests run side by side.
inline QString Save(const QImage& image, const QString& name) {
    const QString folder = Folder();
    if (!QDir().mkpath(folder)) {
        return {};
    }
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    return image.save(path, "PNG") ? path : QString();
}

}  // namespace testpictures
