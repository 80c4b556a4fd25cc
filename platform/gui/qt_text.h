#pragma once
// The one crossing between the system's code-page text and Qt's strings.
#include <string>

#include <QString>

#include "platform/core/text.h"

inline QString ToQString(const std::string& bytes) {
    // The code page's single bytes below 0x80 are ASCII: most texts need no
    // converter.
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return QString::fromStdU16String(cp932::ToUtf16(bytes));
        }
    }
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
inline std::string FromQString(const QString& s) {
    return cp932::FromUtf16(s.toStdU16String());
}
