#pragma once
// The one crossing between the system's code-page text and Qt's strings.
#include <string>

#include <QString>

#include "platform/core/text.h"

inline QString ToQString(const std::string& bytes) {
    return QString::fromStdU16String(cp932::ToUtf16(bytes));
}
inline std::string FromQString(const QString& s) {
    return cp932::FromUtf16(s.toStdU16String());
}
