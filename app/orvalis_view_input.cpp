// The main bar's inputs: the input change, the URL of the current source, the
// time and frequency texts of the fields, and the menus of the fields and
// the tool bar row.
#include <cstdio>

#include "app/orvalis_app.h"
#include "app/orvalis_view.h"
#include "model/component.h"
#include "model/orvalis_doc.h"
#include "model/station_database.h"
#include "model/system_unit.h"
#include "model/tuner_unit.h"
#include "platform/gui/shell.h"
#include "ui/skin_part.h"

namespace {

COrvalisApp* App() {
    return GetApp();
}

}  // namespace

void COrvalisView::SetCurrentInput(int input) {
    if (COrvalisApp* app = App()) {
        app->m_currentInput = input;
    }
    ShowPartsForInput();
    Invalidate(true);
}

void COrvalisView::GetCurrentUrl(std::string& text) const {
    text.clear();
    if (IsTunerInput()) {
        CTunerUnit* tuner = GetTunerUnit();
        CStationDatabase* db = GetTunerPresets();
        if (tuner != nullptr && db != nullptr) {
            db->GetStationText(text, tuner->GetBand(), tuner->GetPresetNumber());
        }
        return;
    }
    if (CComponent* c = GetCurrentComponent()) {
        c->GetDiscUrl(text, c->GetCurrentDisc());
    }
}

bool COrvalisView::ShellOpen(const std::string& target) {
    return gui::OpenUrl(target);
}

void COrvalisView::GetStationName(CStationDatabase* db, int band, int preset,
                                  std::string& text) const {
    text.clear();
    if (preset == CTunerUnit::kNoPreset || db == nullptr) {
        return;
    }
    db->GetPresetName(text, preset, band);
}

void COrvalisView::FormatFrequency(CTunerUnit* tuner, int band, int preset,
                                   std::string& text) const {
    text.clear();
    if (tuner == nullptr) {
        return;
    }
    const int f = preset == CTunerUnit::kNoPreset ? tuner->GetFrequency()
                                                  : tuner->GetPresetFrequency(band, preset);
    char buffer[32] = {};
    switch (band) {
        case CTunerUnit::kBandFm: {
            const int code = App() != nullptr ? App()->m_destinationCode : 7;
            if (code == 0 || code == 1 || code == 7) {
                std::snprintf(buffer, sizeof buffer, "%d.%dMHz", f / 100, (f % 100) / 10);
            } else {
                std::snprintf(buffer, sizeof buffer, "%d.%02dMHz", f / 100, f % 100);
            }
            break;
        }
        case CTunerUnit::kBandAm:
        case CTunerUnit::kBandLw:
        case CTunerUnit::kBandMw:
            std::snprintf(buffer, sizeof buffer, "%dkHz", f);
            break;
        case CTunerUnit::kBandSw:
            std::snprintf(buffer, sizeof buffer, "%d.%dMHz", f / 1000, (f % 1000) / 100);
            break;
        default:
            break;
    }
    text = buffer;
}

std::string COrvalisView::TimeFieldText() {
    COrvalisApp* app = App();
    if (app == nullptr) {
        return {};
    }
    if (IsTunerInput()) {
        CTunerUnit* tuner = GetTunerUnit();
        std::string text;
        if (tuner != nullptr) {
            FormatFrequency(tuner, tuner->GetBand(), tuner->GetPresetNumber(), text);
        }
        return text;
    }
    if (!IsDiscInput()) {
        return {};
    }
    CComponent* c = GetCurrentComponent();
    if (c == nullptr) {
        return {};
    }
    const int input = app->m_currentInput;
    // The PC sources have no disc remain: back to elapsed.
    if ((input == CSystemUnit::kFunctionPcCd || input == CSystemUnit::kFunctionFileMedia) &&
        c->GetTimeMode() == 4) {
        c->SetTimeMode(0);
        app->m_timeMode = kTimeElapsed;
    }
    int seconds = 0;
    if (app->m_timeMode != kTimeTotal) {
        switch (c->GetTimeMode()) {
            case 1:
                app->m_timeMode = kTimeTrackRemain;
                break;
            case 4:
                app->m_timeMode = kTimeDiscRemain;
                break;
            default:
                app->m_timeMode = kTimeElapsed;
                break;
        }
        seconds = c->GetPlayTime();
    } else {
        seconds = c->GetTime(c->GetCurrentDisc(), 0);
    }
    char buffer[32];
    if (seconds < 0) {
        std::snprintf(buffer, sizeof buffer, "--'--\"");
    } else if (app->m_timeMode == kTimeElapsed) {
        std::snprintf(buffer, sizeof buffer, "%d'%02d\"", seconds / 60, seconds % 60);
    } else if (app->m_timeMode == kTimeTotal) {
        std::snprintf(buffer, sizeof buffer, "%02d'%02d\"", seconds / 60, seconds % 60);
    } else {
        std::snprintf(buffer, sizeof buffer, "-%d'%02d\"", seconds / 60, seconds % 60);
    }
    return buffer;
}

BOOL COrvalisView::ShowInputMenu(POINT) {
    return FALSE;
}

BOOL COrvalisView::ShowDiscMenu(POINT) {
    return FALSE;
}

BOOL COrvalisView::ShowTrackFieldMenu(POINT) {
    return FALSE;
}

BOOL COrvalisView::ShowTimeMenu(POINT) {
    return FALSE;
}

BOOL COrvalisView::OnToolbarButton(UINT, POINT pt) {
    for (int slot = 0; slot < GetToolbarButtonCount(); ++slot) {
        if (GetToolbarButton(slot)->HitTest(pt)) {
            return TRUE;
        }
    }
    return FALSE;
}
