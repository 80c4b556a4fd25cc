/*
 * Shows the tuner's current band, reception and preset, tunes to a typed frequency and stores the
 * current station under a target number with a name and URL. m_status is the last status read from
 * the tuner, and drawing, field limits and requests work from it. Requests go out through m_tuner;
 * its change message leads to OnTunerChanged, which reads the status again and refreshes the
 * dialog. OnInitDialog sets m_created last, and handlers that need the fields test it. Waits for
 * the unit pump messages and may delete the dialog, so the longer handlers watch it with a
 * QPointer.
 */
#include "timer/preset_memory_dlg.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include <QPointer>

#include "link/device_cmd.h"
#include "model/component.h"
#include "model/orvalis_doc.h"
#include "model/station_database.h"
#include "platform/gui/client_dc.h"
#include "platform/gui/dc.h"
#include "platform/gui/paint_dc.h"
#include "ui/dialog_handlers.h"
#include "ui/error_box.h"
#include "ui/ui_app.h"

namespace {

constexpr int kCloseCell = 32;
constexpr int kRadioCell = 48;
constexpr int kLampCell = 47;
constexpr int kCloseSize = 16;
constexpr int kRadioSize = 14;
constexpr UINT kMemoryNormal = 658;
constexpr UINT kMemoryPressed = 659;
constexpr UINT kCancelNormal = 435;
constexpr UINT kCancelPressed = 436;
constexpr int kFontHeight = 12;
constexpr int kSystemUnitAddress = 0xC0;
constexpr int kPresetMode = 2;
constexpr int kTargetFirst = 1;

constexpr POINT kFmAt{17, 79};
constexpr POINT kAmAt{52, 79};
constexpr POINT kSwAt{87, 79};
constexpr POINT kTunedAt{220, 114};
constexpr POINT kStereoAt{184, 128};
constexpr POINT kMonoAt{244, 128};
constexpr POINT kFmLabel{35, 82};
constexpr POINT kAmLabel{70, 82};
constexpr POINT kSwLabel{105, 82};

// Status mode flags.
constexpr BYTE kModeMono = 0x01;
constexpr BYTE kModeTuning = 0x02;

RECT At(POINT p, int size) {
    return {p.x, p.y, p.x + size, p.y + size};
}

// A whole number of the text by "%d": false when there is none.
bool ReadInt(const std::string& text, int& out) {
    return std::sscanf(text.c_str(), "%d", &out) == 1;
}

// A frequency typed in MHz in the units of scale (100 FM, 1000 SW), rounded;
// false for a text that reads no number or one the request cannot carry.
bool ReadMegahertz(const std::string& text, double scale, int& out) {
    double value = 0;
    // sscanf counts conversions, so "87.5" and "87.5MHz" both return 1. %lf also accepts "inf" and
    // "nan", and a NaN would slip through the range test below because its comparisons are false.
    if (std::sscanf(text.c_str(), "%lfMHz", &value) != 1 || !std::isfinite(value)) {
        return false;
    }
    // The half makes the later cast round to the nearest unit: 87.65 at scale 100 gives about
    // 8765.5 and so 8765. The range is tested on the double, since casting one that does not fit
    // an int is undefined.
    const double units = value * scale + 0.5;
    if (units < 0 || units > std::numeric_limits<WORD>::max()) {
        return false;
    }
    out = static_cast<int>(units);
    return true;
}

}  // namespace

CPresetMemoryDlg::CPresetMemoryDlg(Wnd* parent) : CSkinnedDialog(kTemplateId, parent) {
    BindControl(kIdMemory, &m_memoryButton);
    BindControl(kIdMemoryCancel, &m_memoryCancelButton);
}

CPresetMemoryDlg::~CPresetMemoryDlg() {
    // Whichever way the dialog ended, the tuner must not report to it again.
    Unregister();
    // The fields are members: they go with the window, before the members.
    DestroyWindow();
}

// m_caps holds the counts in reverse band order: band 0 is read from index 7, band 1 from index 6.
// A band outside the range gives 0, which callers treat as a band without presets.
int CPresetMemoryDlg::PresetCount(int band) const {
    return band >= 0 && band <= CTunerUnit::kBandLast ? m_caps[static_cast<std::size_t>(7 - band)]
                                                      : 0;
}

bool CPresetMemoryDlg::HasThirdBand() const {
    return PresetCount(CTunerUnit::kBandSw) > 0 || PresetCount(CTunerUnit::kBandLw) > 0;
}

// AM and MW share one button, as LW and SW do. An unknown band also falls to the AM button.
CPresetMemoryDlg::Part CPresetMemoryDlg::BandButton(int band) const {
    if (band == CTunerUnit::kBandFm) {
        return kFmButton;
    }
    return band == CTunerUnit::kBandLw || band == CTunerUnit::kBandSw ? kSwButton : kAmButton;
}

bool CPresetMemoryDlg::OnInitDialog() {
    CSkinnedDialog::OnInitDialog();
    CUiApp* app = GetUiApp();
    COrvalisDoc* doc = app != nullptr ? app->GetDocument() : nullptr;
    m_tuner = doc != nullptr ? doc->GetTuner() : nullptr;
    m_stations = doc != nullptr ? doc->GetStationDatabase() : nullptr;
    // The status and counts are read before the fields are made, because the fields take their
    // limits and first values from them. Without a tuner m_status and m_caps keep their initial
    // content.
    if (m_tuner != nullptr) {
        m_tuner->SetNotifyWindow(GetSafeHwnd());
        m_tuner->GetStatus(&m_status);
        m_tuner->GetCapabilities(m_caps);
    }
    if (app != nullptr) {
        app->SetActiveDialog(this);
        m_registered = true;
    }

    CSkinPart::LoadSharedSheet();
    // The close part gets only its size here; OnPaint moves it to the corner of the client area.
    m_parts[kClose].SetSheetCell(kCloseCell, RECT{0, 0, kCloseSize, kCloseSize});
    m_parts[kFmButton].SetSheetCell(kRadioCell, At(kFmAt, kRadioSize));
    m_parts[kAmButton].SetSheetCell(kRadioCell, At(kAmAt, kRadioSize));
    m_parts[kSwButton].SetSheetCell(kRadioCell, At(kSwAt, kRadioSize));
    m_parts[kTunedLamp].SetSheetCell(kLampCell, At(kTunedAt, kRadioSize));
    m_parts[kStereo].SetSheetCell(kRadioCell, At(kStereoAt, kRadioSize));
    m_parts[kMono].SetSheetCell(kRadioCell, At(kMonoAt, kRadioSize));

    m_memoryButton.LoadBitmaps(kMemoryNormal, kMemoryPressed);
    m_memoryButton.SizeToContent();
    m_memoryCancelButton.LoadBitmaps(kCancelNormal, kCancelPressed);
    m_memoryCancelButton.SizeToContent();

    m_presetField.Create(kPresetRect, this, kFieldText, kFieldBack);
    m_targetField.Create(kTargetRect, this, kFieldText, kFieldBack);
    m_frequencyField.Create(kFrequencyRect, this, kFieldText, kFieldBack);
    m_nameField.Create(kNameRect, this, kFieldText, kFieldBack, 0);
    m_urlField.CreateDropDown(kUrlRect, this, kFieldText, kFieldBack);

    const int count = PresetCount(m_status.band);
    m_presetField.SetTuner(m_tuner);
    m_presetField.SetMax(count);
    m_presetField.ShowValue(m_status.presetNumber);
    m_targetField.SetMax(count);
    m_targetField.SetValue(kTargetFirst);
    m_targetField.ShowValue(kTargetFirst);
    m_frequencyField.SetTuner(m_tuner);
    m_frequencyField.UpdateText();

    // The name goes first, because ShowPresetUrl takes a blank name field as no preset. Mode -1
    // makes it fetch the text, which ShowPresetNumber has not done yet at this point.
    ShowPresetName();
    ShowPresetUrl(-1);
    m_font.CreateFont(kFontHeight, 400, false, false, "Arial");
    // From here on painting, tuning and storing do their work; set earlier, the flag would let
    // them reach fields that are not made yet.
    m_created = true;
    return true;
}

// ---- Showing the current preset -----------------------------------------------------------

void CPresetMemoryDlg::ShowPresetNumber(int withUrl) {
    m_presetField.ShowValue(m_status.presetNumber);
    if (withUrl != 0 && m_stations != nullptr) {
        std::string url;
        m_stations->GetCurrentStationName(url);
        m_urlField.SetText(url);
    }
}

// Looks at the preset field's text as well as the status, so the number must be shown before the
// name. The blank text it sets otherwise is what ShowPresetUrl tests for.
void CPresetMemoryDlg::ShowPresetName() {
    const int preset = m_status.presetNumber;
    if (m_presetField.GetText() != kBlankNumber && preset != CTunerUnit::kNoPreset &&
        m_stations != nullptr) {
        std::string name;
        m_stations->GetPresetName(name, preset, m_status.band);
        m_nameField.SetText(name);
    } else {
        m_nameField.SetText(kBlankText);
    }
}

// Mode 0 does nothing, -1 fetches the text, and another value such as 1 only blanks the field when
// there is no preset. OnTunerChanged passes 1 because ShowPresetNumber(1) has just fetched the
// text.
void CPresetMemoryDlg::ShowPresetUrl(int mode) {
    if (mode == 0) {
        return;
    }
    const bool none =
        m_nameField.GetText() == kBlankText || m_status.presetNumber == CTunerUnit::kNoPreset;
    if (none) {
        m_urlField.SetText(kBlankText);
    } else if (mode == -1 && m_stations != nullptr) {
        std::string url;
        m_stations->GetCurrentStationName(url);
        m_urlField.SetText(url);
    }
}

// ---- Painting ------------------------------------------------------------------------------

void CPresetMemoryDlg::PressBandButton(Dc* dc, Part chosen) {
    for (Part part : {kFmButton, kAmButton, kSwButton}) {
        if (part == kSwButton && !HasThirdBand()) {
            continue;
        }
        m_parts[part].SetPressed(dc, part == chosen ? 1 : 0);
        m_parts[part].Draw(dc);
    }
}

void CPresetMemoryDlg::DrawBandButtons(Dc* dc) {
    PressBandButton(dc, BandButton(m_status.band));
    Font* oldFont = dc->SelectObject(&m_font);
    const COLORREF oldText = dc->SetTextColor(kLabelText);
    const COLORREF oldBack = dc->SetBkColor(kLabelBack);
    dc->TextOut(kFmLabel.x, kFmLabel.y, "FM");
    // The AM and MW labels share one place, and so do SW and LW; a count above 0 decides which is
    // drawn.
    if (PresetCount(CTunerUnit::kBandAm) > 0) {
        dc->TextOut(kAmLabel.x, kAmLabel.y, "AM");
    }
    if (PresetCount(CTunerUnit::kBandMw) > 0) {
        dc->TextOut(kAmLabel.x, kAmLabel.y, "MW");
    }
    if (PresetCount(CTunerUnit::kBandSw) > 0) {
        dc->TextOut(kSwLabel.x, kSwLabel.y, "SW");
    }
    if (PresetCount(CTunerUnit::kBandLw) > 0) {
        dc->TextOut(kSwLabel.x, kSwLabel.y, "LW");
    }
    dc->SetBkColor(oldBack);
    dc->SetTextColor(oldText);
    dc->SelectObject(oldFont);
}

// Outside FM both buttons are up, whatever the mono flag says.
void CPresetMemoryDlg::DrawReceptionButtons(Dc* dc) {
    const bool fm = m_status.band == CTunerUnit::kBandFm;
    const bool mono = (m_status.modeFlags & kModeMono) != 0;
    m_parts[kMono].SetPressed(dc, fm && mono ? 1 : 0);
    m_parts[kStereo].SetPressed(dc, fm && !mono ? 1 : 0);
    m_parts[kMono].Draw(dc);
    m_parts[kStereo].Draw(dc);
}

void CPresetMemoryDlg::DrawTunedLamp(Dc* dc) {
    // Lit (pressed) while the tuner is not tuning.
    m_parts[kTunedLamp].SetPressed(dc, (m_status.modeFlags & kModeTuning) == 0 ? 1 : 0);
    m_parts[kTunedLamp].Draw(dc);
}

void CPresetMemoryDlg::OnPaint() {
    PaintDc dc(this);
    if (!m_created) {
        return;
    }
    const RECT client = GetClientRect();
    // Placed from the client width at each paint: a client area 400 wide puts the part at x 375.
    m_parts[kClose].MoveTo(client.right - 25, client.top + 4);
    m_parts[kClose].Draw(&dc);
    DrawBandButtons(&dc);
    DrawReceptionButtons(&dc);
    DrawTunedLamp(&dc);
    ShowPresetNumber(0);
}

BOOL CPresetMemoryDlg::PaintBackground(Dc* dc) {
    return DrawDialogBackground(this, dc);
}

// ---- Status changes ------------------------------------------------------------------------

void CPresetMemoryDlg::OnTunerChanged() {
    if (!m_created) {
        return;
    }
    CUiApp* app = GetUiApp();
    COrvalisDoc* doc = app != nullptr ? app->GetDocument() : nullptr;
    // A missing document keeps the old pointer, but a document without a tuner sets null and ends
    // the refresh.
    m_tuner = doc != nullptr ? doc->GetTuner() : m_tuner;
    if (m_tuner == nullptr) {
        return;
    }
    m_tuner->GetStatus(&m_status);
    {
        ClientDc dc(this);
        DrawBandButtons(&dc);
        DrawReceptionButtons(&dc);
        DrawTunedLamp(&dc);
    }
    const int count = PresetCount(m_status.band);
    m_presetField.SetMax(count);
    ShowPresetNumber(1);
    ShowPresetName();
    ShowPresetUrl(1);
    // The target number stays, within the new band's count.
    m_targetField.SetMax(count);
    m_targetField.SetValue(m_targetField.GetValue());
    m_targetField.ShowCurrent();
    m_frequencyField.UpdateText();
}

LRESULT CPresetMemoryDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == CTunerUnit::kMsgTunerChanged) {
        OnTunerChanged();
    }
    return CSkinnedDialog::WindowProc(message, wParam, lParam);
}

// ---- Mouse ---------------------------------------------------------------------------------

void CPresetMemoryDlg::RunCloseButton() {
    // The pump below can deliver a message that deletes this dialog; the QPointer then turns null,
    // and no member may be touched after that.
    QPointer<CPresetMemoryDlg> self(this);
    {
        ClientDc dc(this);
        m_parts[kClose].SetState(&dc, CSkinPart::kPressed);
    }
    CUiApp* app = GetUiApp();
    while (self && app != nullptr && app->PumpMessageWhileLButtonDown()) {
    }
    if (!self) {
        return;
    }
    {
        ClientDc dc(this);
        m_parts[kClose].SetState(&dc, 0);
    }
    ReleaseCapture();
    // Wherever the button was released.
    CancelMemory();
    Unregister();
    EndDialog(IDCANCEL);
}

void CPresetMemoryDlg::OnLButtonDown(UINT flags, POINT pt) {
    if (!m_created) {
        PostCaptionDrag(this, flags, pt);
        return;
    }
    const Part current = BandButton(m_status.band);
    {
        ClientDc dc(this);
        PressBandButton(&dc, current);
    }
    if (m_parts[kClose].HitTest(pt)) {
        RunCloseButton();
        return;
    }
    for (Part band : {kAmButton, kFmButton, kSwButton}) {
        if (!m_parts[band].HitTest(pt)) {
            continue;
        }
        // A press on the band already tuned sends no request.
        if (band == current) {
            return;
        }
        if (band == kAmButton) {
            // The shared buttons choose by count: with MW presets the second button asks for MW,
            // otherwise for AM, and the third prefers LW to SW.
            PresetCount(CTunerUnit::kBandMw) > 0 ? SelectMw() : SelectAm();
        } else if (band == kFmButton) {
            SelectFm();
        } else {
            PresetCount(CTunerUnit::kBandLw) > 0 ? SelectLw() : SelectSw();
        }
        // Until the tuner's answer redraws them from its status.
        ClientDc dc(this);
        PressBandButton(&dc, band);
        return;
    }
    if (m_parts[kMono].HitTest(pt)) {
        SelectMono();
        return;
    }
    if (m_parts[kStereo].HitTest(pt)) {
        SelectStereo();
        return;
    }
    // A press that hits no part sends the cancel request and then lets the window be dragged.
    CancelMemory();
    PostCaptionDrag(this, flags, pt);
}

void CPresetMemoryDlg::OnMouseMove(UINT flags, POINT pt) {
    if (m_created) {
        CSkinPart& close = m_parts[kClose];
        const DWORD state = close.GetFlags() & CSkinPart::kStateBits;
        const bool over = PtInRect(close.GetRect(), pt);
        // kChecked serves as the look under the pointer. Capture is held while it is on, because
        // otherwise no move message would come once the pointer left the window, and the part
        // would stay lit. The pressed state matches neither branch.
        if (state == CSkinPart::kChecked && !over) {
            ClientDc dc(this);
            close.SetState(&dc, 0);
            ReleaseCapture();
        } else if (state == 0 && over) {
            ClientDc dc(this);
            close.SetState(&dc, CSkinPart::kChecked);
            SetCapture();
        }
    }
    CSkinnedDialog::OnMouseMove(flags, pt);
}

// ---- Tuning by the typed frequency -------------------------------------------------------

int CPresetMemoryDlg::AskDestinationCode() {
    CUiApp* app = GetUiApp();
    CommDriver* driver = app != nullptr ? app->GetLinkDriver() : nullptr;
    if (driver == nullptr) {
        return 0;
    }
    CDeviceCmd cmd(kSystemUnitAddress, driver);
    int code = 0;
    return cmd.QueryOp6B(code) == 0 ? code : 0;
}

void CPresetMemoryDlg::OnOK() {
    if (!m_created) {
        return;
    }
    // Taken before the query: a tuner change arriving during the wait calls UpdateText on the
    // field and could replace what was typed.
    const std::string text = m_frequencyField.GetText();
    QPointer<CPresetMemoryDlg> self(this);
    const int destination = AskDestinationCode();
    // The wait for the answer pumps messages.
    if (!self) {
        return;
    }
    int target = 0;
    if (ReadInt(m_targetField.GetText(), target)) {
        m_targetField.SetValue(target);
    }
    m_targetField.ShowCurrent();

    const int band = m_status.band;
    int f = 0;
    switch (band) {
        case CTunerUnit::kBandFm:
            if (ReadMegahertz(text, 100, f) && f != m_status.frequency) {
                // Areas tuned in 0.1 MHz steps.
                if (destination == 0 || destination == 1 || destination == 7) {
                    // FM units are 0.01 MHz, so this rounds to tens: 8765 becomes 8770 and 8764
                    // becomes 8760.
                    f = (f + 5) / 10 * 10;
                }
                TuneFrequency(band, f);
            }
            break;
        case CTunerUnit::kBandSw:
            if (ReadMegahertz(text, 1000, f) && f != m_status.frequency) {
                TuneFrequency(band, f);
            }
            break;
        case CTunerUnit::kBandAm:
        case CTunerUnit::kBandLw:
        case CTunerUnit::kBandMw:
            if (ReadInt(text, f) && f >= 0 && f <= std::numeric_limits<WORD>::max() &&
                f != m_status.frequency) {
                TuneFrequency(band, f);
            }
            break;
        default:
            // Bands without a preset table take no typed frequency.
            break;
    }
}

// ---- Storing a preset ----------------------------------------------------------------------

void CPresetMemoryDlg::OnMemory() {
    // m_storing blocks a second click that arrives while StorePreset waits for the unit.
    if (!m_created || m_storing) {
        return;
    }
    const int band = m_status.band;
    const int count = PresetCount(band);
    int n = 0;
    // Preset numbers start at 1. A band with a count of 0 rejects every number, so nothing is
    // stored there.
    if (!ReadInt(m_targetField.GetText(), n) || n < 1 || n > count) {
        return;
    }
    m_targetField.SetValue(n);
    // Read before any request: a status change during the waits rewrites the
    // fields with the texts of the preset the tuner is then on.
    const std::string name = m_nameField.GetText();
    const std::string url = m_urlField.GetText();
    const int frequency = m_status.frequency;

    QPointer<CPresetMemoryDlg> self(this);
    // A recorded frequency of 0 counts as a free preset, so the question comes up just for a
    // number that the station tables already use.
    if (band <= CTunerUnit::kBandSw && m_stations != nullptr &&
        m_stations->GetPresetFrequency(n, band) != 0) {
        // Only OK overwrites: Cancel, or no box because another is up, does not.
        if (CErrorBox().ShowId(kTextOverwrite, MB_OKCANCEL | MB_ICONQUESTION) != IDOK || !self) {
            return;
        }
    }
    m_storing = true;
    const int result = StorePreset(band, n);
    // Tested before m_storing is cleared, because that flag belongs to a dialog that may be gone.
    if (!self) {
        return;
    }
    m_storing = false;
    // The station tables change only after the tuner took the preset, so a failed store leaves the
    // PC's names and frequencies as they were.
    if (result != 0) {
        std::string text;
        if (m_tuner != nullptr) {
            m_tuner->GetErrorText(result, text);
        }
        CErrorBox().Show(text, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    bool written = true;
    if (m_stations != nullptr) {
        // Uses the band, texts and frequency saved before the waits, since m_status may describe
        // another station by now.
        m_stations->SetPresetName(n, band, name);
        m_stations->SetPresetText(n, band, url);
        m_stations->SetPresetFrequency(n, band, frequency);
        written = m_stations->WritePresetFiles();
    }
    SetTunerMode(kPresetMode);
    RecallPreset(band, n);
    m_targetField.StepUp();
    if (!written && self) {
        // The tuner holds the preset; the PC's files did not take its name
        // and text, which stay in the tables for the next write.
        CErrorBox().ShowId(CComponent::kTextDatabaseFailed, MB_OK | MB_ICONEXCLAMATION);
    }
}

// ---- Closing -------------------------------------------------------------------------------

void CPresetMemoryDlg::OnMemoryCancel() {
    CancelMemory();
    Unregister();
    EndDialog(IDCANCEL);
}

bool CPresetMemoryDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case kIdMemory:
                OnMemory();
                return true;
            case kIdMemoryCancel:
                OnMemoryCancel();
                return true;
            default:
                break;
        }
    }
    return CSkinnedDialog::OnCommand(wParam, lParam);
}

// May run more than once: the closing paths, OnDestroy and the destructor all call it. The tuner's
// notify window is cleared just when it is still this one, which takes a known window handle, so
// OnDestroy calls this before the base class.
void CPresetMemoryDlg::Unregister() {
    if (m_tuner != nullptr && m_tuner->GetNotifyWindow() == GetSafeHwnd()) {
        m_tuner->SetNotifyWindow(nullptr);
    }
    if (m_registered) {
        CUiApp* app = GetUiApp();
        if (app != nullptr && app->GetActiveDialog() == this) {
            app->SetActiveDialog(nullptr);
        }
        m_registered = false;
    }
}

void CPresetMemoryDlg::OnDestroy() {
    Unregister();
    m_font.DeleteObject();
    m_created = false;
    CSkinnedDialog::OnDestroy();
}

// ---- The tuner's requests ------------------------------------------------------------------

void CPresetMemoryDlg::SelectFm() {
    if (m_tuner != nullptr) {
        m_tuner->SelectBand(CTunerUnit::kBandFm);
    }
}

void CPresetMemoryDlg::SelectAm() {
    if (m_tuner != nullptr) {
        m_tuner->SelectBand(CTunerUnit::kBandAm);
    }
}

void CPresetMemoryDlg::SelectLw() {
    if (m_tuner != nullptr) {
        m_tuner->SelectBand(CTunerUnit::kBandLw);
    }
}

void CPresetMemoryDlg::SelectMw() {
    if (m_tuner != nullptr) {
        m_tuner->SelectBand(CTunerUnit::kBandMw);
    }
}

void CPresetMemoryDlg::SelectSw() {
    if (m_tuner != nullptr) {
        m_tuner->SelectBand(CTunerUnit::kBandSw);
    }
}

void CPresetMemoryDlg::SelectStereo() {
    if (m_tuner != nullptr) {
        m_tuner->SendCommand0B();
    }
}

void CPresetMemoryDlg::SelectMono() {
    if (m_tuner != nullptr) {
        m_tuner->SendCommand0A();
    }
}

void CPresetMemoryDlg::CancelMemory() {
    if (m_tuner != nullptr) {
        m_tuner->SendCommand0C();
    }
}

// The frequency is in the band's own units: hundredths of a MHz for FM, thousandths for SW, and
// the typed whole number for AM, LW and MW.
void CPresetMemoryDlg::TuneFrequency(int band, int frequency) {
    if (m_tuner != nullptr) {
        m_tuner->SendCommand50(band, frequency);
    }
}

void CPresetMemoryDlg::RecallPreset(int band, int preset) {
    if (m_tuner != nullptr) {
        m_tuner->SendCommand51(band, preset);
    }
}

void CPresetMemoryDlg::SetTunerMode(int mode) {
    if (m_tuner != nullptr) {
        m_tuner->SendCommandDE(mode);
    }
}

// Unlike the other requests, this one reports a result: OnMemory takes 0 as success, and a missing
// tuner counts as no reply, which leads to its error box.
int CPresetMemoryDlg::StorePreset(int band, int preset) {
    return m_tuner != nullptr ? m_tuner->WritePreset(band, preset) : CDeviceCmd::kErrNoReply;
}
