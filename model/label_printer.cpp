#include "model/label_printer.h"

#include "platform/core/profile.h"

namespace {
constexpr char kSection[] = "PrintApp";
constexpr char kEntry[] = "SelectApp";
}  // namespace

CLabelPrinter::CLabelPrinter() {
    const int stored = profile::GetProfileInt(kSection, kEntry, kGlintmark);
    const bool known =
        stored == kGlintmark || stored == kStickerAtelier || stored == kAOne || stored == kHisago;
    if (known && IsAppInstalled(stored)) {
        m_kind = stored;
        return;
    }
    m_kind = kGlintmark;
    for (int kind = kGlintmark; kind <= kHisago; ++kind) {
        if (IsAppInstalled(kind)) {
            m_kind = kind;
        }
    }
}

CLabelPrinter::~CLabelPrinter() {
    profile::WriteProfileInt(kSection, kEntry, m_kind);
}

bool CLabelPrinter::IsAppInstalled(int /*kind*/) const {
    return false;
}
